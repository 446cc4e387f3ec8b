// Reading keyword lines the way every line-oriented file of the suite is read.
#include <gtest/gtest.h>

#include "common/keywords.h"

using common::KeywordEntry;
using common::MatchKeyword;

namespace {

constexpr LONG kFile = 1;
constexpr LONG kDir = 2;
constexpr LONG kComment = 9;

const KeywordEntry kControlTable[] = {
    {"FILE", kFile, " ,"},
    {"DIR", kDir, " "},
    {"REM", kComment, " "},
    {";", kComment, ""},
    {"", 0, ""},
};

TEST(MatchKeyword, ControlFileLines) {
  struct Case {
    const char* line;
    LONG id;
    const char* value;
  } cases[] = {
      {"FILE C:\\CONFIG.SYS,00000001.DAT", kFile, "C:\\CONFIG.SYS,00000001.DAT"},
      {"    FILE  C:\\X", kFile, "C:\\X"},  // leading blanks, a run of delimiters
      {"file , C:\\X", kFile, "C:\\X"},     // case ignored; the whole run of delimiters
      {"FILEX more", kFile, "X more"},      // only the start of a longer word
      {"FILE", kFile, ""},
      {"FILE   ", kFile, ""},
      {"DIR C:\\Desktop", kDir, "C:\\Desktop"},
      {"REM a note", kComment, "a note"},
      {";a note", kComment, "a note"},  // no delimiters: the value starts right after
      {"FIL", -1, "FIL"},
      {"FOLDER x", -1, "FOLDER x"},
      {"\tFILE x", -1, "\tFILE x"},  // tabs are not skipped
      {"   ", -1, "   "},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    std::string_view value = "unset";
    EXPECT_EQ(MatchKeyword(c.line, kControlTable, &value), c.id) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

TEST(MatchKeyword, TableOrderDecidesBetweenKeywordsThatBeginEachOther) {
  const KeywordEntry table[] = {{"SET", 1, " "}, {"SETUP", 2, " "}, {"", 0, ""}};
  std::string_view value;
  EXPECT_EQ(MatchKeyword("SETUP x", table, &value), 1);
  EXPECT_EQ(value, "UP x");
}

TEST(MatchKeyword, KeywordsOfFullLength) {
  // 31 characters fill the field with its zero byte; 15 delimiters likewise.
  const KeywordEntry table[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 5, " !\"#$%&'()*+,-."},
      {"", 0, ""},
  };
  std::string_view value;
  EXPECT_EQ(MatchKeyword("abcdefghijklmnopqrstuvwxyz01234.-,+ rest", table, &value), 5);
  EXPECT_EQ(value, "rest");
}

TEST(MatchKeyword, NeedsNoValueOut) {
  EXPECT_EQ(MatchKeyword(" DIR x", kControlTable, nullptr), kDir);
}

}  // namespace
