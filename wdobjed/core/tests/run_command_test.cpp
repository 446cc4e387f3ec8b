// wdobjed /RUN as a user runs it: a separate process on a system made by
// os2ctl init, with no display, the system looked at afterwards through
// the shell's profile entries, the folders and os2ctl objects.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log_texts.h"
#include "program_run.h"
#include "test_prefix.h"
#include "test_processes.h"
#include "test_running_profiles.h"

namespace wdobjed::test {
namespace {

namespace fs = std::filesystem;

class RunCommandTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    const ProcessResult init = Os2ctl({"init"});
    ASSERT_EQ(init.exitCode, 0) << init.output;
    ASSERT_TRUE(fs::is_directory(Host("Desktop")));
  }

  static ProcessResult Wdobjed(const std::vector<std::string>& arguments, const fs::path& workingDirectory = {}) {
    return RunProcess(WDOBJED_PROGRAM, arguments, workingDirectory);
  }
  static ProcessResult Os2ctl(const std::vector<std::string>& arguments) {
    return RunProcess(OS2CTL_PROGRAM, arguments);
  }

  // The editor with windows (offscreen), each window saved as a picture in
  // `shots` once painted.
  static pid_t StartEditor(std::vector<std::string> arguments, const fs::path& shots) {
    os2::test::ScopedVariable platform("QT_QPA_PLATFORM", std::string("offscreen"));
    os2::test::ScopedVariable pictures("WENDARO_SCREENSHOTS", shots.string());
    arguments.insert(arguments.begin(), WDOBJED_PROGRAM);
    return os2::test::SpawnProcess(arguments);
  }
  static bool WaitForPicture(const fs::path& picture) {
    for (int wait = 0; wait < 600 && !fs::exists(picture); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(picture);
  }

  std::string lastOutput;  // of the last RunLogged

  fs::path Host(const std::string& relative) const { return prefix.DriveDir('C') / relative; }

  // Writes an object make file on drive C (LF line ends do as well as CR LF).
  void MakeFile(const std::string& name, const std::string& text) const {
    prefix.WriteHostFile("drives/C/" + name, text);
  }

  // Runs a file with /LOG and answers the texts logged.
  std::vector<std::string> RunLogged(const std::string& file, std::vector<std::string> more = {}) {
    fs::remove(Host("RUN.LOG"));
    more.insert(more.begin(), {"/RUN:" + file, "/LOG=C:\\RUN.LOG"});
    const ProcessResult run = Wdobjed(more);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    lastOutput = run.output;
    return BannerTexts(prefix.ReadHostFile("drives/C/RUN.LOG"));
  }

  // os2ctl objects, without the handles.
  static std::string Objects(const std::string& folder = "<WP_DESKTOP>") {
    const ProcessResult listed = Os2ctl({"objects", folder});
    return std::regex_replace(listed.output, std::regex(" 0x[0-9A-F]+\n"), "\n");
  }

  // Whether PM_Workplace:Location of the running user profile holds the ID.
  static bool IdKnown(const std::string& objectId) {
    return Os2ctl({"ini", "get", "C:\\OS2\\OS2.INI", "PM_Workplace:Location", objectId}).exitCode == 0;
  }
};

TEST_F(RunCommandTest, CreateFlagsDecideWhatAnExistingObjectGets) {
  MakeFile("FAIL.OMF", "class \"WPFolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Tools\"\n"
                       "setup \"OBJECTID=<TOOLS>;\"\naction F\n");
  EXPECT_EQ(RunLogged("C:\\FAIL.OMF"),
            (std::vector<std::string>{"Processing Object File C:\\FAIL.OMF", "Created object 'Tools',",
                                      "Object Make File processing is complete"}));
  EXPECT_EQ(lastOutput, "");  // no window, no logo, no message
  EXPECT_TRUE(fs::is_directory(Host("Desktop/Tools")));
  EXPECT_TRUE(IdKnown("<TOOLS>"));
  EXPECT_EQ(RunLogged("C:\\FAIL.OMF").at(1), "Failed to create object 'Tools'");

  // U applies the setup to the object that has the ID; R makes it anew.
  MakeFile("UPDATE.OMF", "class \"WPProgram\"\nlocation \"<TOOLS>\"\ntitle \"Ed\"\n"
                         "setup \"EXENAME=E.EXE;OBJECTID=<ED>;\"\naction U\n"
                         "class \"WPProgram\"\nlocation \"<TOOLS>\"\ntitle \"Ed again\"\n"
                         "setup \"PARAMETERS=/R;OBJECTID=<ED>;\"\naction u\n");
  EXPECT_EQ(RunLogged("C:\\UPDATE.OMF"),
            (std::vector<std::string>{"Processing Object File C:\\UPDATE.OMF", "Created object 'Ed',",
                                      "Created object 'Ed again',", "Object Make File processing is complete"}));
  EXPECT_EQ(Objects("<TOOLS>"), "WPFolder \"Tools\" <TOOLS>\n  WPProgram \"Ed\" <ED>\n");
  MakeFile("REPLACE.OMF", "class \"WPProgram\"\nlocation \"<TOOLS>\"\ntitle \"New Ed\"\n"
                          "setup \"OBJECTID=<ED>;\"\naction R\n");
  EXPECT_EQ(RunLogged("C:\\REPLACE.OMF").at(1), "Created object 'New Ed',");
  EXPECT_EQ(Objects("<TOOLS>"), "WPFolder \"Tools\" <TOOLS>\n  WPProgram \"New Ed\" <ED>\n");

  // A plain argument names the file as well, in its own case.
  fs::create_directories(Host("Obj"));
  MakeFile("Obj/Suite.omf", "class \"WPFolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Suite\"\naction U\n");
  const ProcessResult plain = Wdobjed({"/run", "C:\\Obj\\Suite.omf"});
  EXPECT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_TRUE(fs::is_directory(Host("Desktop/Suite")));
}

TEST_F(RunCommandTest, DeleteAndSetDataByIdAndPath) {
  MakeFile("MAKE.OMF", "class \"WPFolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Box\"\naction U\n"
                       "class \"WPFolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Crate\"\nsetup \"OBJECTID=<CRATE>;\"\n"
                       "action U\n"
                       "class \"WPProgram\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Stays\"\n"
                       "setup \"NODELETE=YES;OBJECTID=<STAYS>;\"\naction U\n");
  ASSERT_EQ(RunLogged("C:\\MAKE.OMF").size(), 5u);
  MakeFile("CHANGE.OMF", "location \"<STAYS>\"\nsetup \"PARAMETERS=/Q;\"\naction E\n"
                         "location \"<NOBODY>\"\nsetup \"PARAMETERS=/Q;\"\naction E\n"
                         "location \"C:\\Desktop\\Box\"\naction D\n"
                         "location \"<CRATE>\"\naction d\n"
                         "location \"<STAYS>\"\naction D\n"
                         "location \"<CRATE>\"\naction D\n");
  EXPECT_EQ(RunLogged("C:\\CHANGE.OMF"),
            (std::vector<std::string>{"Processing Object File C:\\CHANGE.OMF",
                                      "Updated object '<STAYS>' with 'PARAMETERS=/Q;'",
                                      "Could not find object '<NOBODY>';",
                                      "Successfully deleted object 'C:\\Desktop\\Box';",
                                      "Successfully deleted object '<CRATE>';", "Failed to delete object '<STAYS>';",
                                      "Could not find object '<CRATE>';", "Object Make File processing is complete"}));
  EXPECT_FALSE(fs::exists(Host("Desktop/Box")));
  EXPECT_FALSE(fs::exists(Host("Desktop/Crate")));
  EXPECT_FALSE(IdKnown("<CRATE>"));
  EXPECT_TRUE(IdKnown("<STAYS>"));
  EXPECT_NE(Objects().find("WPProgram \"Stays\" <STAYS>\n"), std::string::npos);
}

TEST_F(RunCommandTest, UnregisteredClassesAndBadLetters) {
  MakeFile("ODD.OMF", "class \"WPFolderX\"\nlocation \"<WP_DESKTOP>\"\ntitle \"X\"\naction U\n"
                      "class \"wpfolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Lower\"\naction U\n"
                      "class \"WPFolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Q\"\naction Q\n"
                      "class \"WPFolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Lost\"\n");
  const std::vector<std::string> texts = RunLogged("C:\\ODD.OMF");
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts[1], "Class WPFolderX not registered");
  EXPECT_EQ(texts[2], "Failed to create object 'X'");
  EXPECT_EQ(texts[3], "Class wpfolder not registered");  // compared case-sensitively
  EXPECT_EQ(texts.at(texts.size() - 2), "Invalid Action code 'Q'");
  EXPECT_EQ(texts.back(), "Object Make File processing is complete");
  EXPECT_FALSE(fs::exists(Host("Desktop/Q")));
  EXPECT_FALSE(fs::exists(Host("Desktop/Lost")));
}

TEST_F(RunCommandTest, HomeLocationWithAndWithoutHome) {
  fs::create_directories(prefix.dir() / "d" / "WORK");
  ASSERT_EQ(Os2ctl({"drive", "D", (prefix.dir() / "d").string()}).exitCode, 0);
  MakeFile("HOME.OMF", "class \"WPFolder\"\nlocation \"<HOME>\"\ntitle \"At Home\"\n"
                       "setup \"OBJECTID=<AT_HOME>;\"\naction U\n");
  EXPECT_EQ(RunLogged("C:\\HOME.OMF", {"/HOME:d:\\work"}).at(1), "Created object 'At Home',");
  EXPECT_TRUE(fs::is_directory(prefix.dir() / "d" / "WORK" / "At Home"));

  // Without /HOME the token goes to the shell as it stands and names nothing.
  MakeFile("HOME2.OMF", "class \"WPFolder\"\nlocation \"<HOME>\"\ntitle \"Nowhere\"\naction U\n");
  EXPECT_EQ(RunLogged("C:\\HOME2.OMF").at(1), "Failed to create object 'Nowhere'");
}

TEST_F(RunCommandTest, LogFilesAndTheirBanners) {
  MakeFile("ONE.OMF", "class \"WPFolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"One\"\naction U\n");
  fs::create_directories(Host("WORK"));
  // /LOG alone: WDOBJED.LOG in the current directory.
  ProcessResult run = Wdobjed({"/LOG", "/RUN=C:\\ONE.OMF"}, Host("WORK"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> texts = BannerTexts(prefix.ReadHostFile("drives/C/WORK/WDOBJED.LOG"));
  EXPECT_EQ(texts, (std::vector<std::string>{"Processing Object File C:\\ONE.OMF", "Created object 'One',",
                                             "Object Make File processing is complete"}));
  // A second run appends its banners to the same file.
  run = Wdobjed({"/RUN:C:\\ONE.OMF", "/log:c:\\work\\wdobjed.log"});
  EXPECT_EQ(BannerTexts(prefix.ReadHostFile("drives/C/WORK/WDOBJED.LOG")).size(), 6u);
  // Without /LOG no file is written.
  run = Wdobjed({"/RUN:C:\\ONE.OMF"}, Host("WORK"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(BannerTexts(prefix.ReadHostFile("drives/C/WORK/WDOBJED.LOG")).size(), 6u);
}

TEST_F(RunCommandTest, FilesThatCannotBeRunEndWithExitCodeOne) {
  struct Case {
    const char* run;
    const char* named;  // what stderr names
  } cases[] = {{"/RUN", "/RUN names no object make file"},
               {"/RUN:C:\\MISSING.OMF", "C:\\MISSING.OMF"},
               {"/RUN:C:\\OS2", "C:\\OS2"},
               {"/RUN:Q:\\UNMAPPED.OMF", "Q:\\UNMAPPED.OMF"}};
  for (const Case& c : cases) {
    const ProcessResult run = Wdobjed({c.run, "/LOG=C:\\BAD.LOG"});
    EXPECT_EQ(run.exitCode, 1) << c.run;
    EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
  }
  EXPECT_FALSE(fs::exists(Host("BAD.LOG")));
}

TEST_F(RunCommandTest, TheEditorWithoutADisplayEndsWithExitCodeOne) {
  const ProcessResult run = Wdobjed({"/NOLOGO"});
  EXPECT_EQ(run.exitCode, 1);
  // It names its own run without windows.
  EXPECT_NE(run.output.find("wdobjed: there is no display to show windows on; runs with /RUN need none"),
            std::string::npos)
      << run.output;
}

TEST_F(RunCommandTest, TheEditorWindowEndsOnSigterm) {
  MakeFile("ONE.OMF", "class \"WPFolder\"\ntitle \"One\"\naction U\n");
  const fs::path shots = prefix.dir() / "shots";
  const pid_t editor = StartEditor({"/NOLOGO", "C:\\ONE.OMF"}, shots);
  ASSERT_GT(editor, 0);
  // The window is up once it has been painted (and saved as a picture).
  EXPECT_TRUE(WaitForPicture(shots / "1000.png"));
  kill(editor, SIGTERM);
  // Its window position is kept in the user profile when it closes.
  EXPECT_EQ(os2::test::WaitForProcess(editor), 0);
  EXPECT_EQ(Os2ctl({"ini", "get", "C:\\OS2\\OS2.INI", "Kessaly", "ObjectEditor"}).output.size(), 36u);
}

// The product information comes first, and the editor's window only once
// it is gone (here by the system's logo time); /NOLOGO leaves it out.
TEST_F(RunCommandTest, TheLogoComesBeforeTheEditorWindow) {
  ASSERT_EQ(Os2ctl({"ini", "set", "C:\\OS2\\OS2.INI", "PM_ControlPanel", "LogoDisplayTime", "400"}).exitCode, 0);
  struct Case {
    std::vector<std::string> arguments;
    bool logo;
  } cases[] = {{{}, true}, {{"/NOLOGO"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logo ? "logo" : "/NOLOGO");
    const fs::path shots = prefix.dir() / (c.logo ? "logo" : "nologo");
    const pid_t editor = StartEditor(c.arguments, shots);
    ASSERT_GT(editor, 0);
    bool logoAlone = false;  // the logo up while the window is not
    for (int wait = 0; wait < 1500 && !fs::exists(shots / "1000.png"); ++wait) {
      if (fs::exists(shots / "1100.png")) logoAlone = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fs::exists(shots / "1000.png"));
    EXPECT_EQ(logoAlone, c.logo);
    EXPECT_EQ(fs::exists(shots / "1100.png"), c.logo);
    kill(editor, SIGTERM);
    EXPECT_EQ(os2::test::WaitForProcess(editor), 0);
  }
}

TEST_F(RunCommandTest, WithTheShellDownEveryRecordFails) {
  std::string conf = prefix.ReadHostFile("system.conf");
  conf = std::regex_replace(conf, std::regex("shell = running"), "shell = down");
  prefix.WriteHostFile("system.conf", conf);
  MakeFile("DOWN.OMF", "class \"WPFolder\"\nlocation \"<WP_DESKTOP>\"\ntitle \"Down\"\naction U\n"
                       "location \"<WP_DRIVES>\"\naction D\n");
  EXPECT_EQ(RunLogged("C:\\DOWN.OMF"),
            (std::vector<std::string>{"Processing Object File C:\\DOWN.OMF", "Class WPFolder not registered",
                                      "Failed to create object 'Down'", "Could not find object '<WP_DRIVES>';",
                                      "Object Make File processing is complete"}));
}

TEST_F(RunCommandTest, SamplesMakeTheirObjectsAndTakeThemAway) {
  const std::string before = Objects();
  fs::create_directories(Host("SAMPLES"));
  fs::create_directories(Host("WORK"));
  for (const char* name : {"FOLDER.OMF", "HOME.OMF", "UNDO.OMF"})
    fs::copy_file(fs::path(WDOBJED_SAMPLES) / name, Host("SAMPLES") / name);

  std::vector<std::string> texts = RunLogged("C:\\SAMPLES\\FOLDER.OMF");
  EXPECT_EQ(texts.size(), 5u);
  EXPECT_EQ(Objects("<WDS_TOOLS>"), "WPFolder \"Sample Tools\" <WDS_TOOLS>\n"
                                    "  WPProgram \"Command Window\" <WDS_CMD>\n"
                                    "  WPProgram \"Text Editor\" <WDS_EDITOR>\n");
  texts = RunLogged("C:\\SAMPLES\\HOME.OMF", {"/HOME=C:\\WORK"});
  EXPECT_EQ(texts, (std::vector<std::string>{"Processing Object File C:\\SAMPLES\\HOME.OMF",
                                             "Created object 'Project Files',", "Created object 'Build',",
                                             "Object Make File processing is complete"}));
  EXPECT_TRUE(fs::is_directory(Host("WORK/Project Files")));

  texts = RunLogged("C:\\SAMPLES\\UNDO.OMF");
  EXPECT_EQ(texts.size(), 7u);
  for (const std::string& text : texts) EXPECT_EQ(text.find("Failed"), std::string::npos) << text;
  EXPECT_EQ(Objects(), before);
  EXPECT_FALSE(IdKnown("<WDS_TOOLS>"));
  EXPECT_FALSE(fs::exists(Host("WORK/Project Files")));
}

TEST_F(RunCommandTest, TheDistributedLauncherRunsTheProgram) {
  fs::create_directories(Host("SAMPLES"));
  fs::copy_file(fs::path(WDOBJED_DIST) / "SAMPLES" / "FOLDER.OMF", Host("SAMPLES/FOLDER.OMF"));
  const ProcessResult run = RunProcess(fs::path(WDOBJED_DIST) / "WDOBJED.EXE", {"/RUN:C:\\SAMPLES\\FOLDER.OMF"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::is_directory(Host("Desktop/Sample Tools")));
}

// WDOBJED.ICO is an OS/2 colour icon: two "CI" headers, a 32 x 64 mask and a
// 32 x 32 image of 24 bits, each header's bits inside the file.
TEST(DistributedIcon, IsAColourIconFile) {
  std::ifstream in(fs::path(WDOBJED_DIST) / "WDOBJED.ICO", std::ios::binary);
  const std::string icon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(icon[at])) |
                                      static_cast<unsigned>(static_cast<unsigned char>(icon[at + 1])) << 8; };
  ASSERT_GE(icon.size(), 58u);
  struct Header { size_t at; unsigned cy, bits, rowBytes; } headers[] = {{0, 64, 1, 4}, {32, 32, 24, 96}};
  for (const Header& header : headers) {
    EXPECT_EQ(icon.substr(header.at, 2), "CI");
    EXPECT_EQ(word(header.at + 2), 26u);
    EXPECT_EQ(word(header.at + 14), 12u);  // cbFix
    EXPECT_EQ(word(header.at + 18), 32u);
    EXPECT_EQ(word(header.at + 20), header.cy);
    EXPECT_EQ(word(header.at + 24), header.bits);
    EXPECT_LE(word(header.at + 10) + header.cy * header.rowBytes, icon.size());
  }
}

}  // namespace
}  // namespace wdobjed::test
