// Case-insensitive replacement of the first occurrence, cut to the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/text_replace.h"

using common::ReplaceText;

namespace {

TEST(ReplaceText, InABuffer) {
  struct Case {
    const char* text;
    ULONG bufferSize;
    const char* search;
    const char* replacement;
    BOOL replaced;
    const char* result;
  } cases[] = {
      {"SET PATH=C:\\OS2;C:\\OS2\\DLL", 64, "c:\\os2", "D:\\OS2", TRUE, "SET PATH=D:\\OS2;C:\\OS2\\DLL"},
      {"LIBPATH=C:\\OS2\\DLL", 64, "C:\\OS2\\", "", TRUE, "LIBPATH=DLL"},
      {"C:\\OS2", 64, "c:\\os2", "D:\\WORKPLACE\\OS2", TRUE, "D:\\WORKPLACE\\OS2"},
      {"abcXYZ", 10, "xyz", "123456789", TRUE, "abc123456"},  // cut to 9 and a zero byte
      {"SET PATH=C:\\OS2", 64, "E:\\", "D:\\", FALSE, "SET PATH=C:\\OS2"},
      {"short", 64, "shorter", "x", FALSE, "short"},
      {"text", 64, "", "x", FALSE, "text"},  // an empty search text occurs nowhere
  };
  for (const Case& c : cases) {
    char buffer[64] = {};
    std::strcpy(buffer, c.text);
    EXPECT_EQ(ReplaceText(buffer, c.bufferSize, c.search, c.replacement), c.replaced) << c.text;
    EXPECT_STREQ(buffer, c.result) << c.text;
  }
}

TEST(ReplaceText, LoopingWhileTrueReplacesEveryOccurrence) {
  char buffer[80] = "C:\\OS2;c:\\os2\\DLL;C:\\OS2\\APPS";
  int rounds = 0;
  while (ReplaceText(buffer, sizeof buffer, "C:\\OS2", "D:\\OS2")) ++rounds;
  EXPECT_EQ(rounds, 3);
  EXPECT_STREQ(buffer, "D:\\OS2;D:\\OS2\\DLL;D:\\OS2\\APPS");
}

TEST(ReplaceText, MissingArgumentsChangeNothing) {
  char buffer[16] = "C:\\OS2";
  EXPECT_EQ(ReplaceText(nullptr, 16, "C:", "D:"), FALSE);
  EXPECT_EQ(ReplaceText(buffer, 0, "C:", "D:"), FALSE);
  EXPECT_EQ(ReplaceText(buffer, sizeof buffer, nullptr, "D:"), FALSE);
  EXPECT_EQ(ReplaceText(buffer, sizeof buffer, "C:", nullptr), FALSE);
  EXPECT_STREQ(buffer, "C:\\OS2");
}

TEST(ReplaceText, AStringGrowsAsNeeded) {
  std::string text(100, 'x');
  text += "C:\\OS2";
  EXPECT_EQ(ReplaceText(text, "c:\\os2", "D:\\A\\MUCH\\LONGER\\DIRECTORY"), TRUE);
  EXPECT_EQ(text, std::string(100, 'x') + "D:\\A\\MUCH\\LONGER\\DIRECTORY");
  EXPECT_EQ(ReplaceText(text, "C:\\OS2", "E:"), FALSE);
}

}  // namespace
