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

}  // namespace
