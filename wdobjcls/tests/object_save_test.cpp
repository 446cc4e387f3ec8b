// Object make files as the object manager writes them, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "manager_fixture.h"
#include "wdobjcls/interaction.h"
#include "wdobjcls/object_save.h"

namespace wdobjcls::test {
namespace {

// Saves live objects through SaveObjectAs and compares the written make file with the expected
// text. Save loads the console interaction with one file name and the answers to the question
// about an existing file, and the result is read back from the host directory behind drive C.
// Tests that save more than once depend on the order of the calls, since each one finds the file
// the previous one left.
class ObjectSaveTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    SetInteraction(&console);
  }
  void TearDown() override { SetInteraction(nullptr); }
  // Both lists are replaced, so nothing left over from an earlier call can answer this one. With a
  // single file name, a Cancel that returns to the file dialog finds no second name, and the
  // dialog counts as cancelled.
  ULONG Save(HOBJECT object, const char* file, std::vector<ULONG> answers = {}) {
    console.saveFiles = {file};
    console.answers = std::move(answers);
    return SaveObjectAs(0, nullptr, Object(object));
  }
  ConsoleInteraction console;
};

TEST_F(ObjectSaveTest, ProgramRecordBytes) {
  // The parameters contain a semicolon, which must stay inside one SETUP line as a;b rather than
  // start a line of its own.
  HOBJECT program = Create("WPProgram", "Line one\r\nLine two",
                           "EXENAME=C:\\E.EXE;PARAMETERS=a;b;OBJECTID=<MY_EDITOR>;");
  ASSERT_NE(program, 0u);
  EXPECT_EQ(Save(program, "C:\\OUT.OMF"), kSaveWritten);
  // Each setting gets its own SETUP line, with the ID last. The empty line after ACTION closes the
  // record, so another one can be appended directly behind it.
  EXPECT_EQ(Host("drives/C/OUT.OMF"),
            "CLASS      \"WPProgram\"\r\n"
            "TITLE      \"Line one^Line two\"\r\n"
            "LOCATION   \"<WP_DESKTOP>\"\r\n"
            "SETUP      \"EXENAME=C:\\E.EXE;\"\r\n"
            "SETUP      \"PARAMETERS=a;b;\"\r\n"
            "SETUP      \"PROGTYPE=DEFAULT;\"\r\n"
            "SETUP      \"CCVIEW=DEFAULT;\"\r\n"
            "SETUP      \"OBJECTID=<MY_EDITOR>;\"\r\n"
            "ACTION     U\r\n\r\n");
}

TEST_F(ObjectSaveTest, LineBreaksInTitles) {
  struct Case {
    const char* title;
    const char* written;
  } cases[] = {
      {"Line one\nLine two", "Line one^Line two"},
      {"Line one\r\n\r\nLine two", "Line one^Line two"},
      {"A\rB\n\nC", "A^B^C"},
      {"Plain", "Plain"},
  };
  // A run of CR and LF in any mix becomes one caret, so a title stays on one line of the record.
  for (const Case& c : cases) EXPECT_EQ(TitleForRecord(c.title), c.written) << c.title;
}

TEST_F(ObjectSaveTest, ExistingFilesAppendOverwriteOrAskAgain) {
  HOBJECT first = Create("WPProgram", "First", "EXENAME=F.EXE;OBJECTID=<FIRST>;");
  HOBJECT second = Create("WPProgram", "Second", "EXENAME=S.EXE;OBJECTID=<SECOND>;");
  // The file does not exist yet, so no question comes up and no answer is needed.
  ASSERT_EQ(Save(first, "C:\\SET.OMF"), kSaveWritten);
  std::string one = Host("drives/C/SET.OMF");
  // No means overwrite: the first record must be gone. Yes, used further down, means append, which
  // gives two followed by one.
  ASSERT_EQ(Save(second, "C:\\SET.OMF", {kAnswerNo}), kSaveWritten);
  std::string two = Host("drives/C/SET.OMF");
  EXPECT_EQ(two.find("First"), std::string::npos);

  ASSERT_EQ(Save(first, "C:\\SET.OMF", {kAnswerYes}), kSaveWritten);
  EXPECT_EQ(Host("drives/C/SET.OMF"), two + one);

  // Cancel goes back to the file dialog; cancelling it writes nothing.
  EXPECT_EQ(Save(second, "C:\\SET.OMF", {kAnswerCancel}), kSaveNotWritten);
  EXPECT_EQ(Host("drives/C/SET.OMF"), two + one);
  // Set up by hand because Save passes only one name. Cancel answers the question about SET.OMF,
  // the dialog then yields OTHER.OMF, and that file is new, so one answer is enough.
  console.saveFiles = {"C:\\SET.OMF", "C:\\OTHER.OMF"};
  console.answers = {kAnswerCancel};
  EXPECT_EQ(SaveObjectAs(0, nullptr, Object(second)), kSaveWritten);
  EXPECT_EQ(Host("drives/C/OTHER.OMF"), two);
}

TEST_F(ObjectSaveTest, AFileThatCannotBeOpenedIsTold) {
  HOBJECT program = Create("WPProgram", "P", "EXENAME=P.EXE;");
  EXPECT_EQ(Save(program, "C:\\NO\\SUCH\\DIR\\X.OMF"), kSaveNotWritten);
}

TEST_F(ObjectSaveTest, AFolderTreeComesOutParentsFirst) {
  HOBJECT top = Create("WPFolder", "Top", "");
  HOBJECT sub = Create("WPFolder", "Sub", "", "C:\\Desktop\\Top");
  ASSERT_NE(sub, 0u);
  ASSERT_NE(Create("WPProgram", "Deep", "EXENAME=D.EXE;", "C:\\Desktop\\Top\\Sub"), 0u);
  ASSERT_NE(Create("WPProgram", "Shallow", "EXENAME=S.EXE;", "C:\\Desktop\\Top"), 0u);
  ASSERT_EQ(Save(top, "C:\\TREE.OMF"), kSaveWritten);
  std::string file = Host("drives/C/TREE.OMF");

  std::vector<std::string> titles, locations;
  // The search text, keyword, padding and opening quote, is 12 characters long both here and for
  // LOCATION, so at + 12 is where the value begins. The increment keeps the next search from
  // finding the same place again.
  for (std::size_t at = 0; (at = file.find("TITLE      \"", at)) != std::string::npos; ++at)
    titles.push_back(file.substr(at + 12, file.find('"', at + 12) - at - 12));
  for (std::size_t at = 0; (at = file.find("LOCATION   \"", at)) != std::string::npos; ++at)
    locations.push_back(file.substr(at + 12, file.find('"', at + 12) - at - 12));
  // The walk goes depth first: the contents of Sub come out before its sibling Shallow. A make
  // file is applied from the top, so a container has to stand before whatever names it as
  // location.
  EXPECT_EQ(titles, (std::vector<std::string>{"Top", "Sub", "Deep", "Shallow"}));
  // Each container got its ID when its record was written, before its contents.
  PSZ topId = Object(top)->wpQueryObjectID();
  PSZ subId = Object(sub)->wpQueryObjectID();
  ASSERT_NE(topId, nullptr);
  ASSERT_NE(subId, nullptr);
  EXPECT_EQ(locations, (std::vector<std::string>{"<WP_DESKTOP>", topId, subId, topId}));
  // The setup text passes through C strings, and no terminator may slip into the file.
  EXPECT_EQ(file.find('\0'), std::string::npos);
}

TEST_F(ObjectSaveTest, ProposedNames) {
  // The separator is added only where it is missing. With no directory the bare pattern is
  // proposed, since a leading backslash would point at the root.
  EXPECT_EQ(ProposedSaveName("D:\\OMF"), "D:\\OMF\\*.OMF");
  EXPECT_EQ(ProposedSaveName("D:\\OMF\\"), "D:\\OMF\\*.OMF");
  EXPECT_EQ(ProposedSaveName(""), "*.OMF");
}

}  // namespace
}  // namespace wdobjcls::test
