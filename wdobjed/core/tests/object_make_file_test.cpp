// Object make files: what the readers make of input text, and the bytes the
// writer puts down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_make_file.h"
#include "record_lines.h"
#include "test_prefix.h"
#include "test_records.h"

namespace wdobjed {
namespace {

using test::ListOf;
using test::Record;

// Reads as the editor does, into a list. The default session has no home location, so home tokens
// stay in the text.
std::vector<ObjectRecord> Read(std::string_view text, const RunSession& session = {}) {
  RecordList list;
  ParseObjectMakeFile(text, session, list);
  return list.Records();
}

// The setup of the first record only, flattened again to one string, so that cases can be compared
// without the line breaks and split-off styles of the stored form.
std::string SetupRead(std::string_view text) {
  const std::vector<ObjectRecord> records = Read(text);
  return records.empty() ? "<none>" : BuildSetupString(records.front());
}

TEST(ObjectMakeFileReader, KeywordLinesAndTheirValues) {
  struct Case {
    const char* text;
    const char* className;
  } cases[] = {
      {"CLASS      \"WPFolder\"\nACTION U\n", "WPFolder"},       // WDOBJCLS's columns
      {"class    \"WPFolder\"\r\naction   U\r\n", "WPFolder"},   // WDOBJED's columns
      {"Class = WPFolder\naction U\n", "WPFolder "},            // the line break is a blank
      {"Class = WPFolder", "<none>"},                           // no ACTION: a record without action
      {"CLASS:\"WPFolder\"\nACTION U\n", "WPFolder"},
      {"   class \"WPFolder\"\nACTION U\n", "WPFolder"},        // leading blanks
      {"\tclass \"WPFolder\"\nACTION U\n", ""},                 // a tab: an other line
      {"CLASSES\"WPFolder\"\nACTION U\n", "ES"},               // a longer word is still the keyword
      {"class \"WPFolder\"\nclass \"\"\nACTION U\n", "WPFolder"},  // an empty value changes nothing
      {"class \"A\"\nclass \"B\"\nACTION U\n", "B"},            // the last value wins
      {"; class \"X\"\nACTION U\n", ""},
  };
  for (const Case& c : cases) {
    const std::vector<ObjectRecord> records = Read(c.text);
    ASSERT_EQ(records.size(), 1u) << c.text;
    if (std::string_view(c.className) == "<none>") {
      EXPECT_EQ(records[0].className, "WPFolder") << c.text;
      EXPECT_EQ(records[0].action, '\0') << c.text;
    } else {
      EXPECT_EQ(records[0].className, c.className) << c.text;
    }
  }
}

// Blanks, quotes, '=', ':' and ',' before the letter are passed over, and the last line needs no
// line break.
TEST(ObjectMakeFileReader, ActionLetters) {
  for (const char* text : {"action   U\n", "ACTION     U\n", "ACTION \"U\"\n", "action=U", "ACTION:,U"})
    EXPECT_EQ(Read(text).at(0).action, 'U') << text;
  EXPECT_EQ(Read("action u\n").at(0).action, 'u');  // kept as read
  EXPECT_EQ(Read("action Xyz\n").at(0).action, 'X');
}

// After a SETUP line, blank lines and ';' comments let the setup go on, while REM, '*', '//' and
// another keyword end it; "remark" does too, as it begins with REM. In the last case the unquoted
// value keeps its line break as a blank, giving "A=1; ", and BuildSetupString then closes it with
// one more ';'.
TEST(ObjectMakeFileReader, SetupContinuations) {
  struct Case {
    const char* text;
    const char* setup;
  } cases[] = {
      // An unclosed quote: the next line carries on after its blanks.
      {"setup \"A=1;\n    B=2;\"\naction U\n", "A=1; B=2;"},
      {"setup \"A=1;\"\nsetup \"B=2;\"\naction U\n", "A=1;B=2;"},
      {"setup \"A=1;\"\n\"B=2;\"\n\n\"C=3;\"\naction U\n", "A=1;B=2;C=3;"},
      {"setup \"A=1;\"\n; a comment\n\"B=2;\"\naction U\n", "A=1;B=2;"},
      {"setup \"A=1;\"\nREM the end\n\"B=2;\"\naction U\n", "A=1;"},
      {"setup \"A=1;\"\n* the end\n\"B=2;\"\naction U\n", "A=1;"},
      {"setup \"A=1;\"\n// the end\n\"B=2;\"\naction U\n", "A=1;"},
      {"setup \"A=1;\"\nremark\n\"B=2;\"\naction U\n", "A=1;"},
      {"setup \"A=1;\"\ntitle \"T\"\n\"B=2;\"\naction U\n", "A=1;"},
      {"\"B=2;\"\nsetup A=1;\naction U\n", "A=1; ;"},  // before SETUP an other line is nothing
  };
  for (const Case& c : cases) EXPECT_EQ(SetupRead(c.text), c.setup) << c.text;
}

TEST(ObjectMakeFileReader, SetupStaysBelowItsLimit) {
  // Each of the first two settings is 2 + 1000 + 1 = 1003 characters, 2006 together. The third
  // would add 43 and make 2049, so it is refused.
  const std::string half(1000, 'x');
  const std::string text = "setup \"A=" + half + ";\"\nsetup \"B=" + half + ";\"\nsetup \"C=" + std::string(40, 'y') +
                           ";\"\n\"D=1;\"\naction U\n";
  const std::string setup = SetupRead(text);
  EXPECT_EQ(setup, "A=" + half + ";B=" + half + ";");  // the third line and its continuation are dropped

  // The length counted is the whole rest of the line, not only the quoted part.
  const std::string longTail = "setup \"A=" + std::string(2000, 'x') + ";\"\nsetup \"B=1;\"" + std::string(60, ' ') +
                               "\naction U\n";
  // The first setting holds 2003 characters. "B=1;" alone would make 2007, less than the test
  // above, but its 60 trailing blanks are counted as well and push it over.
  EXPECT_EQ(SetupRead(longTail), "A=" + std::string(2000, 'x') + ";");
}

// Longer values are cut rather than refused: 300 characters to 255 for title and location, 200 to
// 128 for the class.
TEST(ObjectMakeFileReader, LimitsOfFieldsAndLines) {
  const std::vector<ObjectRecord> records =
      Read("title \"" + std::string(300, 't') + "\"\nclass " + std::string(200, 'c') + "\nlocation \"" +
           std::string(300, 'l') + "\"\naction U\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, std::string(255, 't'));
  EXPECT_EQ(records[0].className, std::string(128, 'c'));
  EXPECT_EQ(records[0].location, std::string(255, 'l'));

  // A line of 10,000 characters is read as lines of 2047: the later pieces
  // are lines of their own.
  const std::string pieces = "title \"T\"" + std::string(2047 - 9, ' ') + "action F\n";
  // `title "T"` is 9 characters long, so the blanks fill the first piece to exactly 2047 and
  // "action F" begins the next one, where it is recognised as a keyword line.
  EXPECT_EQ(Read(pieces).at(0).action, 'F');
  // The later pieces hold nothing but the letter a; with no SETUP before them they are ignored and
  // the title keeps its first 255 characters.
  EXPECT_EQ(Read("title \"" + std::string(10000, 'a') + "\naction U\n").at(0).title, std::string(255, 'a'));
}

// Each ACTION line completes a record and starts a fresh one. What follows the last ACTION is
// dropped, unless the file has no ACTION at all.
TEST(ObjectMakeFileReader, RecordsAndWhatIsLeftOver) {
  const std::vector<ObjectRecord> records =
      Read("class \"WPFolder\"\ntitle \"One\"\naction U\n\nclass \"WPProgram\"\ntitle \"Two\"\naction R\n"
           "class \"WPShadow\"\ntitle \"Lost\"\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], Record('U', "WPFolder", "One"));
  EXPECT_EQ(records[1], Record('R', "WPProgram", "Two"));

  // Without any ACTION line: one record of class, title and location only.
  EXPECT_EQ(Read("class \"C\"\ntitle \"T\"\nlocation \"L\"\nsetup \"NOCOPY=YES;OBJECTID=<X>;\"\n"),
            std::vector<ObjectRecord>{Record('\0', "C", "T", "L")});
  // Even an empty text gives one record, so the editor's list is not left empty.
  EXPECT_EQ(Read(""), std::vector<ObjectRecord>{ObjectRecord{}});
}

// The explicit length of 20 carries the text past the NUL, up to the letter U and without the last
// line feed; a plain literal would end at the NUL.
TEST(ObjectMakeFileReader, BytesThatAreNoText) {
  // A NUL ends its line; a lone CR is a character; binary bytes pass through.
  EXPECT_EQ(Read(std::string("title \"A\0B\"\naction U\n", 20)).at(0).title, "A");
  // The lone CR does not end the line, so the text has no ACTION line and the title comes from the
  // record that is left over.
  EXPECT_EQ(Read("title \"A\rB\"\raction U\n").at(0).title, "A\rB");
  EXPECT_EQ(Read("title \"\xff\x01\x80\"\naction U\n").at(0).title, "\xff\x01\x80");
  EXPECT_EQ(Read("unknown \"x\"\naction E\n").at(0), Record('E', ""));
}

// Known styles and the object id leave the setup text for fields of their own; what is left is
// stored one setting to a line. A later value replaces an earlier one, so NOCOPY ends as No.
TEST(ObjectMakeFileReader, StylesAndObjectIdAreSplitOff) {
  const ObjectRecord record =
      Read("setup \"EXENAME=E.EXE;NOCOPY=yes;NODROP=YES;NOSHADOW=YES;NODELETE=1;OBJECTID=<MY_ED>;"
           "NOCOPY=NO;PARAMETERS=/x\"\naction U\n")
          .at(0);
  EXPECT_EQ(record.objectId, "<MY_ED>");
  EXPECT_EQ(record.setupText, "EXENAME=E.EXE;\nPARAMETERS=/x");
  // The styles not set below keep the zero value, so the comparison also shows that no other style
  // was touched.
  std::array<Style, kStyleCount> styles{};
  styles[1] = Style::No;   // the last of two values
  styles[2] = Style::No;   // "1" is not yes
  styles[5] = Style::Yes;  // NOSHADOW
  styles[9] = Style::Yes;
  EXPECT_EQ(record.styles, styles);
  // Joining puts the free text first, then the styles in index order, then the object id. NOSHADOW
  // comes back as NOLINK, and the open PARAMETERS setting gets its ';'.
  EXPECT_EQ(BuildSetupString(record),
            "EXENAME=E.EXE;PARAMETERS=/x;NOCOPY=NO;NODELETE=NO;NOLINK=YES;NODROP=YES;OBJECTID=<MY_ED>;");
}

// The same text goes through four readings, into a list and through a callback, each with and
// without a home location. In all of them the token is found in either case.
TEST(ObjectMakeFileReader, HomeLocation) {
  const char* text = "location \"<home>\"\nsetup \"DIR=<HOME>\\sub;X=<Home>;\"\naction U\n";
  RecordList list;
  ParseObjectMakeFile(text, RunSession{}, list);
  EXPECT_TRUE(list.usesHome);
  EXPECT_EQ(list.records.at(0).record.location, "<home>");
  EXPECT_EQ(list.records[0].record.setupText, "DIR=<HOME>\\sub;\nX=<Home>;\n");

  RunSession home;
  home.homeLocation = "D:\\<HOME>";  // inserted text is not searched again
  ParseObjectMakeFile(text, home, list);
  EXPECT_EQ(list.records.at(0).record.location, "<home>");  // the editor keeps the token
  // The setup text does get the home location, even in the editor's list, unlike the location
  // field above.
  EXPECT_EQ(list.records[0].record.setupText, "DIR=D:\\<HOME>\\sub;\nX=D:\\<HOME>;\n");

  std::vector<WorkingRecord> ran;
  ParseObjectMakeFile(text, home, [&](const WorkingRecord& record) { ran.push_back(record); });
  ASSERT_EQ(ran.size(), 1u);
  // In a run the location is replaced too, since the record is carried out rather than edited.
  EXPECT_EQ(ran[0].location, "D:\\<HOME>");
  EXPECT_EQ(ran[0].setup, "DIR=D:\\<HOME>\\sub;X=D:\\<HOME>;");
  ran.clear();
  ParseObjectMakeFile(text, RunSession{}, [&](const WorkingRecord& record) { ran.push_back(record); });
  // Without a home location the token reaches the run as it stands.
  EXPECT_EQ(ran.at(0).location, "<home>");
}

// Records come through the callback in file order. "Y=2;" already belongs to B when its ACTION
// line is reached, and nothing of A carries over. C has no ACTION line and is not delivered.
TEST(ObjectMakeFileReader, ARunSeesEachRecordAsItIsCompleted) {
  std::vector<std::string> seen;
  ParseObjectMakeFile("title \"A\"\naction U\ntitle \"B\"\nsetup \"X=1;\"\n\"Y=2;\"\naction D\ntitle \"C\"\n",
                      RunSession{}, [&](const WorkingRecord& record) {
                        // The action letter comes first, so "UA:" is action U, title A and an
                        // empty setup.
                        seen.push_back(record.action + record.title + ":" + record.setup);
                      });
  EXPECT_EQ(seen, (std::vector<std::string>{"UA:", "DB:X=1;Y=2;"}));
}

// --- Writer ---------------------------------------------------------------------------------

TEST(ObjectMakeFileWriter, Layout) {
  ObjectRecord folder = Record('U', "WPFolder", "My Tools", "<WP_DESKTOP>", "ICONVIEW=FLOWED;\nALWAYSSORT=YES;\n",
                               "<MY_TOOLS>");
  folder.styles[1] = Style::Yes;
  folder.styles[9] = Style::No;
  ObjectRecord bare;
  bare.action = 'D';
  // Fields that are empty get no line, so the bare record is its action line and a blank line.
  // Each setting has a setup line of its own, styles after the free text and the object id last.
  // The string object is needed because a literal cannot be joined with the closing NUL.
  EXPECT_EQ(ObjectMakeFileText(ListOf({folder, bare})),
            std::string("class    \"WPFolder\"\r\n"
                        "location \"<WP_DESKTOP>\"\r\n"
                        "title    \"My Tools\"\r\n"
                        "setup    \"ICONVIEW=FLOWED;\"\r\n"
                        "setup    \"ALWAYSSORT=YES;\"\r\n"
                        "setup    \"NOCOPY=YES;\"\r\n"
                        "setup    \"NODROP=NO;\"\r\n"
                        "setup    \"OBJECTID=<MY_TOOLS>;\"\r\n"
                        "action   U\r\n"
                        "\r\n"
                        "action   D\r\n"
                        "\r\n") +
                '\0');
  EXPECT_EQ(ObjectMakeFileText(RecordList{}), std::string(1, '\0'));
}

// Checks both directions: records survive writing and reading, and the text written from the
// records read is the same byte for byte.
TEST(ObjectMakeFileWriter, ReadingBackGivesTheSameRecords) {
  ObjectRecord program = Record('R', "WPProgram", "Editor", "<HOME>", "EXENAME=E.EXE;\nPARAMETERS=%*;\n", "<ED>");
  program.styles = {Style::No, Style::Yes, Style::Yes, Style::No, Style::Yes, Style::Yes,
                    Style::No, Style::Yes, Style::No, Style::Yes, Style::No};
  const std::vector<ObjectRecord> records = {program, Record('F', "WPFolder", "Box", "C:\\"), Record('E', "", "",
                                                                                                      "<ED>", "X=1;\n")};
  const std::string written = ObjectMakeFileText(ListOf(records));
  RecordList list;
  ParseObjectMakeFile(written, RunSession{}, list);
  EXPECT_EQ(list.Records(), records);
  EXPECT_TRUE(list.usesHome);
  EXPECT_EQ(ObjectMakeFileText(list), written);

  // The other writer's layout reads the same.
  const std::string upper =
      "CLASS      \"WPProgram\"\r\nTITLE      \"Editor\"\r\nLOCATION   \"<HOME>\"\r\n"
      "SETUP      \"EXENAME=E.EXE;PARAMETERS=%*;NOTEMPLATE=NO;\"\r\n"
      "           \"TEMPLATE=NO;NOCOPY=YES;NODELETE=YES;NORENAME=NO;NOPRINT=YES;NOLINK=YES;\"\r\n"
      "           \"NOMOVE=NO;NODRAG=YES;NOSETTINGS=NO;NODROP=YES;NOTVISIBLE=NO;OBJECTID=<ED>;\"\r\n"
      "ACTION     R\r\n";
  std::vector<ObjectRecord> fromUpper = Read(upper);
  ASSERT_EQ(fromUpper.size(), 1u);
  // NOTEMPLATE is not one of the split-off styles, so it stays in the setup text, while the
  // TEMPLATE setting after it fills the first style.
  program.setupText = "EXENAME=E.EXE;\nPARAMETERS=%*;\nNOTEMPLATE=NO;\n";
  EXPECT_EQ(fromUpper[0], program);
}

TEST(ObjectMakeFileWriter, AShorterSaveLeavesNothingOfTheLongerFile) {
  os2::test::TestPrefix prefix;
  // The 500-letter title makes the first file far longer than the second, so bytes of it left
  // behind would show in the comparison below.
  RecordList list = ListOf({Record('U', "WPFolder", std::string(500, 'a')), Record('U', "WPFolder", "B")});
  ASSERT_EQ(WriteObjectMakeFile("C:\\SAVED.OMF", list), 0u);
  list = ListOf({Record('D', "", "", "<X>")});
  // Set by hand so that the check after the save proves the writer clears it.
  list.changed = true;
  ASSERT_EQ(WriteObjectMakeFile("C:\\SAVED.OMF", list), 0u);
  EXPECT_FALSE(list.changed);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/SAVED.OMF"), std::string("location \"<X>\"\r\naction   D\r\n\r\n") + '\0');

  RecordList read;
  RunSession session;
  EXPECT_EQ(ReadObjectMakeFile("C:\\SAVED.OMF", session, read), 0u);
  EXPECT_EQ(read.Records(), list.Records());
  EXPECT_EQ(ReadObjectMakeFile("C:\\MISSING.OMF", session, read), 1u);
  // A directory fails like a missing file. Both calls are handed the filled list, so the last
  // check shows that a failed read leaves it alone.
  EXPECT_EQ(ReadObjectMakeFile("C:\\", session, read), 1u);
  EXPECT_EQ(read.Records(), list.Records());  // unchanged
}

}  // namespace
}  // namespace wdobjed
