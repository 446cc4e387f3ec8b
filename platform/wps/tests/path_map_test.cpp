// The flat map of paths found before: every path added is found with its
// own number through the table's growth and its collisions, others are not.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "wps/path_map.h"

namespace os2::wps {
namespace {

std::string PathNumber(int i) {
  return "C:\\BENCH\\GROUP " + std::to_string(i / 100) + "\\DIRECTORY " + std::to_string(i % 100);
}

TEST(PathMapTest, EveryPathAddedIsFoundWithItsNumberAndNoOther) {
  PathMap paths;
  EXPECT_EQ(paths.Find("C:\\"), 0u);
  constexpr int kPaths = 5000;  // grows many times
  for (int i = 0; i < kPaths; ++i) paths.Add(PathNumber(i), static_cast<std::uint32_t>(i + 1));
  for (int i = 0; i < kPaths; ++i) ASSERT_EQ(paths.Find(PathNumber(i)), static_cast<std::uint32_t>(i + 1)) << PathNumber(i);
  EXPECT_EQ(paths.Find(PathNumber(kPaths)), 0u);
  EXPECT_EQ(paths.Find("C:\\BENCH\\GROUP 1"), 0u);  // a prefix of some
  EXPECT_EQ(paths.Find(""), 0u);
  paths.Clear();
  EXPECT_EQ(paths.Find(PathNumber(7)), 0u);
  paths.Add(PathNumber(7), 9u);
  EXPECT_EQ(paths.Find(PathNumber(7)), 9u);
}

// A second path alike keeps the first number, as the table's readers keep
// the first of two records alike, through growth too.
TEST(PathMapTest, AddNewKeepsTheFirstNumber) {
  PathMap paths;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(paths.AddNew(PathNumber(i), static_cast<std::uint32_t>(i + 1)));
    ASSERT_FALSE(paths.AddNew(PathNumber(i / 2), 7777u));
  }
  EXPECT_EQ(paths.Size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(paths.Find(PathNumber(i)), static_cast<std::uint32_t>(i + 1));
}

}  // namespace
}  // namespace os2::wps
