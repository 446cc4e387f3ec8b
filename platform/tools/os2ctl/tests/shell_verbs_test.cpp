// os2ctl's shell verbs, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_prefix.h"

namespace fs = std::filesystem;

namespace {

class ShellVerbsTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    system_ = prefix.dir() / "sys";
    ::setenv("OS2_PREFIX", system_.c_str(), 1);
  }

  // Exit code; stdout into `out`.
  int Run(const std::string& words, std::string* out = nullptr) {
    std::string command = std::string(OS2CTL_PATH) + " " + words + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    int status = ::pclose(pipe);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path system_;
};

TEST_F(ShellVerbsTest, InitEndsBootedAndObjectsPrintsTheTree) {
  ASSERT_EQ(Run("init"), 0);
  EXPECT_TRUE(fs::is_directory(system_ / "drives" / "C" / "Desktop" / "Programs"));
  std::string tree;
  ASSERT_EQ(Run("objects", &tree), 0);
  EXPECT_EQ(tree.rfind("WPDesktop \"Desktop\" <WP_DESKTOP> 0x3", 0), 0u) << tree;
  EXPECT_NE(tree.find("\n  WPFolder \"Programs\" <WP_PROGRAMS> 0x3"), std::string::npos) << tree;
  EXPECT_NE(tree.find("\n    WPProgram \"System Editor\" <WP_SYSED> 0x2"), std::string::npos) << tree;
  std::string programs;
  ASSERT_EQ(Run("objects 'C:\\Desktop\\Programs'", &programs), 0);
  EXPECT_EQ(programs.rfind("WPFolder \"Programs\"", 0), 0u) << programs;
  EXPECT_EQ(Run("objects '<NO_SUCH>'"), 1);
}

TEST_F(ShellVerbsTest, BootRunsTheRunLinesAndTakesTheSetLines) {
  ASSERT_EQ(Run("init"), 0);
  fs::path drive = system_ / "drives" / "C";
  {
    FILE* script = std::fopen((drive / "MARK.CMD").c_str(), "w");
    ASSERT_NE(script, nullptr);
    std::fputs("#!/bin/sh\necho \"$1\" > \"$OS2_PREFIX/drives/C/MARKED\"\n", script);
    std::fclose(script);
    ::chmod((drive / "MARK.CMD").c_str(), 0755);
    FILE* config = std::fopen((drive / "CONFIG.SYS").c_str(), "a");
    std::fputs("SET MYVAR=hello\r\nRUN=C:\\MARK.CMD done\r\n", config);
    std::fclose(config);
  }
  std::string out;
  ASSERT_EQ(Run("boot", &out), 0) << out;
  EXPECT_NE(out.find("ran C:\\MARK.CMD done: exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find("shell up: desktop C:\\Desktop"), std::string::npos) << out;
  std::string marked;
  {
    FILE* file = std::fopen((drive / "MARKED").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char buffer[64] = {};
    std::fgets(buffer, sizeof buffer, file);
    std::fclose(file);
    marked = buffer;
  }
  EXPECT_EQ(marked, "done\n");
  std::string state;
  {
    FILE* file = std::fopen((system_ / "state.conf").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file)) state += buffer;
    std::fclose(file);
  }
  EXPECT_NE(state.find("hello"), std::string::npos) << state;
}

// Drops on a folder through the desktop view, each shown in the folder's
// own window: plain moves, Ctrl copies, Ctrl+Shift makes a shadow.
TEST_F(ShellVerbsTest, TheViewMovesCopiesAndShadowsWhatIsDroppedOnAFolder) {
  ASSERT_EQ(Run("init"), 0);
  ASSERT_EQ(Run("create WPFolder Box '<WP_DESKTOP>' 'OBJECTID=<BOX>;'"), 0);
  ASSERT_EQ(Run("create WPProgram Editor '<WP_DESKTOP>' 'EXENAME=E.EXE;OBJECTID=<ED>;'"), 0);
  ASSERT_EQ(Run("create WPProgram Fixed '<WP_DESKTOP>' 'NOMOVE=YES;OBJECTID=<FIXED>;'"), 0);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  fs::create_directories(SHELL_SCREENSHOT_DIR);
  struct Case {
    const char* words;
    const char* picture;
    const char* newLine;  // now in Box's tree
  } cases[] = {
      {"--keys ctrl", "drop-copy.png", "  WPProgram \"Editor\" - 0x2"},
      {"--keys ctrl+shift", "drop-shadow.png", "  WPShadow \"Editor\" - 0x2"},
      {"", "drop-move.png", "  WPProgram \"Editor\" <ED> 0x2"},
  };
  for (const Case& c : cases) {
    fs::path shot = fs::path(SHELL_SCREENSHOT_DIR) / c.picture;
    fs::remove(shot);
    EXPECT_EQ(Run("shell '<BOX>' --drop '<ED>' --on '<BOX>' " + std::string(c.words) + " --screenshot " + shot.string()),
              0) << c.picture;
    EXPECT_TRUE(fs::exists(shot)) << c.picture;
    std::string box;
    ASSERT_EQ(Run("objects '<BOX>'", &box), 0);
    EXPECT_NE(box.find(c.newLine), std::string::npos) << box;
  }
  std::string desktop;
  ASSERT_EQ(Run("objects", &desktop), 0);
  EXPECT_EQ(desktop.find("\n  WPProgram \"Editor\" <ED>"), std::string::npos) << desktop;  // moved away
  EXPECT_NE(desktop.find("\n    WPProgram \"Editor\" <ED>"), std::string::npos) << desktop;
  // Refused: the object stays where it is and the view still ends well.
  EXPECT_EQ(Run("shell '<BOX>' --drop '<FIXED>' --on '<BOX>'  --screenshot " +
                (fs::path(SHELL_SCREENSHOT_DIR) / "drop-refused.png").string()),
            0);
  std::string box;
  ASSERT_EQ(Run("objects '<BOX>'", &box), 0);
  EXPECT_EQ(box.find("Fixed"), std::string::npos) << box;
}

// A program that does not exist gives the shell's box, which the view
// shows and cancels like any other.
TEST_F(ShellVerbsTest, AProgramThatCannotStartGivesTheShellsBox) {
  ASSERT_EQ(Run("init"), 0);
  ASSERT_EQ(Run("create WPProgram Ghost '<WP_DESKTOP>' 'EXENAME=NOSUCH.EXE;OBJECTID=<GHOST>;'"), 0);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  fs::create_directories(SHELL_SCREENSHOT_DIR);
  fs::path shot = fs::path(SHELL_SCREENSHOT_DIR) / "start-error.png";
  fs::remove(shot);
  EXPECT_EQ(Run("shell --open '<GHOST>' --screenshot " + shot.string()), 0);
  EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
