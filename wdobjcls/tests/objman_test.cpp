// objman as a user runs it: a second process on the same system, so the
// object manager's state and the objects are read from storage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "manager_fixture.h"
#include "test_processes.h"
#include "wdobjcls/manager_calls.h"

namespace wdobjcls::test {
namespace {

// Runs objman as a child process and checks its exit code and output. The test process creates the
// objects, the child reads them from storage, and what the child changed is looked up here after
// DropObjectCache, because this process may still hold the old objects. Objman puts the program
// path before the words, feeds the input through descriptor 0 and collects the output from a file.
// The exit codes expected are 0 for success, 1 for a request that failed or was refused, and 2 for
// wrong usage.
struct ObjmanRun {
  int code;
  std::string out;
};

class ObjmanTest : public ManagerTest {
 protected:
  ObjmanRun Objman(std::vector<std::string> words, const std::string& input = "") {
    words.insert(words.begin(), OBJMAN_PATH);
    std::filesystem::path out = prefix.dir() / "objman.out";
    std::filesystem::path in = prefix.dir() / "objman.in";
    {
      // The temporary stream closes at the end of the statement, so the input is complete before
      // the file is opened. Empty input gives an empty file, and a question then meets end of file
      // instead of waiting at a terminal.
      std::ofstream(in) << input;
    }
    // stdin from a file: questions are answered from it.
    int saved = ::dup(0);
    // The child inherits descriptor 0, so the file takes its place in this process while the child
    // runs. The saved copy is put back afterwards, or later tests would keep reading from this
    // file.
    int fd = ::open(in.c_str(), O_RDONLY);
    ::dup2(fd, 0);
    ::close(fd);
    int code = os2::test::WaitForProcess(os2::test::SpawnProcess(words, out));
    ::dup2(saved, 0);
    ::close(saved);
    std::ifstream result(out);
    std::stringstream text;
    text << result.rdbuf();
    return {code, text.str()};
  }
};

TEST_F(ObjmanTest, SetupPrintsTheStringAsBuilt) {
  ASSERT_NE(Create("WPProgram", "Editor", "EXENAME=E.EXE;OBJECTID=<ED>;"), 0u);
  // The plain form leaves the ID out; only --full adds it.
  EXPECT_EQ(Objman({"setup", "<ED>"}).out, "EXENAME=E.EXE;\nPROGTYPE=DEFAULT;\nCCVIEW=DEFAULT;\n");
  EXPECT_EQ(Objman({"setup", "<ED>", "--full"}).out,
            "EXENAME=E.EXE;\nPROGTYPE=DEFAULT;\nCCVIEW=DEFAULT;\nOBJECTID=<ED>;\n");
  char handle[16];
  // An object can also be named by its handle in hexadecimal. The prefix, up to eight digits and
  // the terminator take 11 bytes, so 16 are enough.
  std::snprintf(handle, sizeof handle, "0x%05lX", static_cast<unsigned long>(WinQueryObject("<ED>")));
  EXPECT_EQ(Objman({"setup", handle}).code, 0);
}

// Code 2 is for words that make no valid command, such as an unknown verb or --append together
// with --overwrite. Code 1 is for a well-formed command that cannot be carried out, such as one
// naming an object that is not there.
TEST_F(ObjmanTest, ExitCodes) {
  ASSERT_NE(Create("WPProgram", "Editor", "EXENAME=E.EXE;OBJECTID=<ED>;"), 0u);
  struct Case {
    std::vector<std::string> words;
    int code;
  } cases[] = {
      {{}, 2},
      {{"setup"}, 2},
      {{"frobnicate", "<ED>"}, 2},
      {{"save", "<ED>", "C:\\A.OMF", "--append", "--overwrite"}, 2},
      {{"setup", "<NOSUCH>"}, 1},
      {{"setup", "<ED>", "--manager", "<ED>"}, 1},  // not an object manager
      {{"update", "<ED>", "--styles", "NOSUCHSTYLE"}, 1},
      {{"show", "<ED>"}, 0},
      {{"tree"}, 0},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    EXPECT_EQ(Objman(c.words).code, c.code) << line;
  }
}

TEST_F(ObjmanTest, TheManagersStateIsReadByAnotherProcess) {
  std::filesystem::create_directories(prefix.DriveDir('C') / "ICONS");
  WPObject* manager = Manager();
  // Set in this process only; the child can know the directory only if the manager has stored it.
  ManagerSetIconPath(manager, "C:\\ICONS");
  HOBJECT program = Create("WPProgram", "Painted", "EXENAME=P.EXE;OBJECTID=<PAINTED>;");
  ICONINFO info;
  info.fFormat = ICON_DATA;
  char bytes[] = "icon";
  // Four bytes leave out the terminator of the array, so the exported file must hold exactly the
  // text icon.
  info.cbIconData = 4;
  info.pIconData = bytes;
  ASSERT_TRUE(Object(program)->wpSetIconData(&info));
  ObjmanRun run = Objman({"setup", "<PAINTED>", "--full", "--manager", "<OBJMAN>"});
  char name[16];
  // The icon file is named after the handle in eight hexadecimal digits, so a handle of 0x2ABCD
  // would give 0002ABCD.ICO.
  std::snprintf(name, sizeof name, "%08X.ICO", static_cast<unsigned>(program));
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out.rfind(std::string("ICONFILE=C:\\ICONS\\") + name + ";\n", 0), 0u) << run.out;
  EXPECT_EQ(Host(std::filesystem::path("drives/C/ICONS") / name), "icon");
}

TEST_F(ObjmanTest, SaveNeedsAnAnswerForAnExistingFile) {
  ASSERT_NE(Create("WPProgram", "Editor", "EXENAME=E.EXE;OBJECTID=<ED>;"), 0u);
  ASSERT_EQ(Objman({"save", "<ED>", "C:\\ED.OMF"}).code, 0);
  std::string once = Host("drives/C/ED.OMF");
  // Without an option the existing file raises a question, and the empty input gives no answer.
  // The save must fail and leave the file unchanged.
  EXPECT_EQ(Objman({"save", "<ED>", "C:\\ED.OMF"}).code, 1);
  EXPECT_EQ(Host("drives/C/ED.OMF"), once);
  EXPECT_EQ(Objman({"save", "<ED>", "C:\\ED.OMF", "--append"}).code, 0);
  EXPECT_EQ(Host("drives/C/ED.OMF"), once + once);
  EXPECT_EQ(Objman({"save", "<ED>", "C:\\ED.OMF", "--overwrite"}).code, 0);
  EXPECT_EQ(Host("drives/C/ED.OMF"), once);
}

TEST_F(ObjmanTest, UpdateShowAndDelete) {
  ASSERT_NE(Create("WPProgram", "Editor", "EXENAME=E.EXE;OBJECTID=<ED>;"), 0u);
  EXPECT_EQ(Objman({"update", "<ED>", "--title", "Renamed", "--styles", "NOMOVE,NODROP",
                    "--settings", "EXENAME=F.EXE;\nCCVIEW=NO;\n"}).code, 0);
  ObjmanRun shown = Objman({"show", "<ED>"});
  EXPECT_NE(shown.out.find("Title: Renamed\n"), std::string::npos) << shown.out;
  // The styles are listed in a fixed order, not in the order of the command, which named NOMOVE
  // first.
  EXPECT_NE(shown.out.find("Style: NODROP,NOMOVE\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("EXENAME=F.EXE;\nPROGTYPE=DEFAULT;\nCCVIEW=NO;\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Object ID: <ED> (read-only)\n"), std::string::npos);

  EXPECT_EQ(Objman({"delete", "<ED>"}, "n\n").code, 1);
  // End of file counts as a refusal, just like n.
  EXPECT_EQ(Objman({"delete", "<ED>"}, "").code, 1);
  os2::wps::DropObjectCache();
  EXPECT_NE(WinQueryObject("<ED>"), 0u);
  EXPECT_EQ(Objman({"delete", "<ED>"}, "y\n").code, 0);
  os2::wps::DropObjectCache();
  EXPECT_EQ(WinQueryObject("<ED>"), 0u);
  // The option answers the question but does not lift the ban on deleting the active desktop.
  EXPECT_EQ(Objman({"delete", "<WP_DESKTOP>", "--yes"}).code, 1);
}

TEST_F(ObjmanTest, TreeListsTheOwningDesktop) {
  ASSERT_NE(Manager(), nullptr);
  ASSERT_NE(Create("WPFolder", "Tools", ""), 0u);
  ASSERT_NE(Create("WPProgram", "Hammer", "EXENAME=H.EXE;", "C:\\Desktop\\Tools"), 0u);
  ASSERT_NE(Create("WPDrives", "Drives", ""), 0u);
  ObjmanRun run = Objman({"tree", "<OBJMAN>"});
  EXPECT_EQ(run.code, 0);
  // The shell's order: the directory's folders, then the abstract objects;
  // the drives folder is listed, not walked.
  EXPECT_EQ(run.out, "Desktop\n  Drives\n  Tools\n    Hammer\n  Object Manager\n") << run.out;
}

}  // namespace
}  // namespace wdobjcls::test
