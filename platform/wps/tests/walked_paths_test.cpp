// The flat table of paths found before: every path added is found with its
// own handle through the table's growth and its collisions, others are not.
#include <gtest/gtest.h>

#include <string>

#include "wps/walked_paths.h"

namespace os2::wps {
namespace {

std::string PathNumber(int i) { return "C:\\BENCH\\GROUP " + std::to_string(i / 100) + "\\DIRECTORY " + std::to_string(i % 100); }

TEST(WalkedPathsTest, EveryPathAddedIsFoundWithItsHandleAndNoOther) {
  WalkedPaths walked;
  EXPECT_EQ(walked.Find("C:\\"), 0);
  constexpr int kPaths = 5000;  // grows many times
  for (int i = 0; i < kPaths; ++i) walked.Add(PathNumber(i), static_cast<USHORT>(i + 1));
  for (int i = 0; i < kPaths; ++i) ASSERT_EQ(walked.Find(PathNumber(i)), i + 1) << PathNumber(i);
  EXPECT_EQ(walked.Find(PathNumber(kPaths)), 0);
  EXPECT_EQ(walked.Find("C:\\BENCH\\GROUP 1"), 0);  // a prefix of some
  EXPECT_EQ(walked.Find(""), 0);
  walked.Clear();
  EXPECT_EQ(walked.Find(PathNumber(7)), 0);
  walked.Add(PathNumber(7), 9);
  EXPECT_EQ(walked.Find(PathNumber(7)), 9);
}

}  // namespace
}  // namespace os2::wps
