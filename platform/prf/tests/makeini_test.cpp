// MAKEINI: scripts of STRINGTABLE blocks become string entries.
#include <gtest/gtest.h>

#include "prf/makeini.h"
#include "profile_fixture.h"

namespace os2::prf::test {
namespace {

class MakeIniTest : public ProfileTest {
 protected:
  int Build(const std::string& script) {
    prefix.WriteHostFile("drives/C/OS2/TEST.RC", script);
    return BuildProfileFromScript("C:\\OS2\\NEW.INI", "C:\\OS2\\TEST.RC");
  }
  std::string Entry(const char* app, const char* key) {
    HINI hini = PrfOpenProfile(0, "C:\\OS2\\NEW.INI");
    std::string value = Get(hini, app, key);
    PrfCloseProfile(hini);
    return value;
  }
};

TEST_F(MakeIniTest, WritesEntriesWithEscapesCommentsAndCodepage) {
  ASSERT_EQ(Build("CODEPAGE 850\r\n"
                  "/* a comment\r\n   over \"two\" lines */\r\n"
                  "STRINGTABLE REPLACEMODE\r\n"
                  "BEGIN\r\n"
                  "  \"PM_InstallObject\" \"Desktop;WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\"\r\n"
                  "  \"Paths\" \"Plain\" \"C:\\OS2\"   /* trailing */\r\n"
                  "  \"Paths\" \"Quoted\" \"say \\\"hi\\\"\"\r\n"
                  "  \"Paths\" \"Empty\" \"\"\r\n"
                  "END\r\n"),
            0);
  // Two backslashes in the script stand for one in the key, and the semicolons and colon inside
  // the quotes are ordinary characters.
  EXPECT_EQ(Entry("PM_InstallObject", "Desktop;WPDesktop;?:\\"), Str("OBJECTID=<WP_DESKTOP>"));
  EXPECT_EQ(Entry("Paths", "Plain"), Str("C:\\OS2"));
  EXPECT_EQ(Entry("Paths", "Quoted"), Str("say \"hi\""));
  // An empty string is stored as its zero byte, so the key exists and does not read as
  // "<missing>".
  EXPECT_EQ(Entry("Paths", "Empty"), Str(""));
  EXPECT_EQ(Entry(nullptr, nullptr), List({"PM_InstallObject", "Paths"}));
}

TEST_F(MakeIniTest, ReplaceModeDecidesWhetherExistingKeysChange) {
  HINI hini = PrfOpenProfile(0, "C:\\OS2\\NEW.INI");
  PrfWriteProfileString(hini, "App", "kept", "old");
  PrfWriteProfileString(hini, "App", "replaced", "old");
  PrfWriteProfileString(hini, "App", "deleted", "old");
  PrfCloseProfile(hini);
  // The first block names no mode, so "kept" stays "old", yet a line of two strings still deletes
  // its key. The second shows that keywords may be lower case and braces may stand for BEGIN and
  // END. The third leaves "new" in place of "newer".
  ASSERT_EQ(Build("STRINGTABLE\nBEGIN\n"
                  "\"App\" \"kept\" \"new\"\n"
                  "\"App\" \"added\" \"new\"\n"
                  "\"App\" \"deleted\"\n"
                  "END\n"
                  "stringtable replacemode\n{\n"
                  "\"App\" \"replaced\" \"new\"\n"
                  "}\n"
                  "STRINGTABLE REPLACEMODEOFF\nBEGIN\n"
                  "\"App\" \"replaced\" \"newer\"\n"
                  "END\n"),
            0);
  EXPECT_EQ(Entry("App", "kept"), Str("old"));
  EXPECT_EQ(Entry("App", "replaced"), Str("new"));
  EXPECT_EQ(Entry("App", "added"), Str("new"));
  EXPECT_EQ(Entry("App", "deleted"), "<missing>");
  // A replaced key keeps its place, and an added one goes to the end.
  EXPECT_EQ(Entry("App", nullptr), List({"kept", "replaced", "added"}));
}

TEST_F(MakeIniTest, BadLinesAreSkippedAndReported) {
  EXPECT_EQ(Build("STRINGTABLE REPLACEMODE\nBEGIN\n"
                  "\"App\" \"one string too many\" \"v\" \"w\"\n"
                  "\"App\" \"unterminated\" \"v\n"
                  "\"App\" \"good\" \"v\"\n"
                  "END\n"
                  "\"outside\" \"a\" \"block\"\n"),
            1);
  // The open quote ends with its line, so the good line after it is still read and written,
  // although the result is 1.
  EXPECT_EQ(Entry("App", nullptr), List({"good"}));
  EXPECT_EQ(BuildProfileFromScript("C:\\OS2\\NEW.INI", "C:\\OS2\\MISSING.RC"), 1);
}

TEST_F(MakeIniTest, EmptyStringLinesAndATrailingNulAreNoErrors) {
  // The zero is appended as a char, since one inside a literal would cut the string short there.
  // It ends the script: the text after it is neither reported nor written.
  EXPECT_EQ(Build(std::string("STRINGTABLE\r\nBEGIN\r\n  \"\"\r\n  \"\"\r\nEND\r\n"
                              "STRINGTABLE REPLACEMODEOFF\r\nBEGIN\r\n  \"A\" \"k\" \"v\" \r\nEND\r\n") +
                  '\0' + "garbage \"B\" \"k\" \"v\""),
            0);
  EXPECT_EQ(Entry(nullptr, nullptr), List({"A"}));
  EXPECT_EQ(Entry("A", "k"), Str("v"));
}

TEST_F(MakeIniTest, ToolTakesProfileAndScript) {
  prefix.WriteHostFile("drives/C/OS2/TOOL.RC", "STRINGTABLE\nBEGIN\n\"A\" \"k\" \"v\"\nEND\n");
  // Single quotes keep the shell from treating the backslashes as escapes.
  std::string command = std::string(MAKEINI_PATH) + " 'C:\\OS2\\TOOL.INI' 'C:\\OS2\\TOOL.RC'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  HINI hini = PrfOpenProfile(0, "C:\\OS2\\TOOL.INI");
  // Opening a missing profile creates an empty one, so it is this value, not the open, that proves
  // the tool wrote to the same prefix.
  EXPECT_EQ(Get(hini, "A", "k"), Str("v"));
  PrfCloseProfile(hini);
}

}  // namespace
}  // namespace os2::prf::test
