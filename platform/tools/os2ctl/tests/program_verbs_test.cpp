// os2ctl run: a program of the emulated system started as its command line
// starts it, with the words given as its arguments and its exit code as
// os2ctl's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "os2ctl_fixture.h"

namespace {

namespace fs = std::filesystem;
using os2ctl_test::Os2ctlTest;
using os2ctl_test::Result;

TEST_F(Os2ctlTest, RunStartsAProgramWithItsArgumentsAndAnswersItsExitCode) {
  ASSERT_EQ(Run({"init"}).exitCode, 0);
  prefix.WriteHostFile("drives/C/OS2/ECHOARGS.CMD",
                       "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\nexit 7\n");
  ::chmod((prefix.DriveDir('C') / "OS2" / "ECHOARGS.CMD").c_str(), 0755);
  Result result = Run({"run", "echoargs", "C:\\A.TXT", "two words", "-x", "/Y", "say \"hi\"", "C:\\A B\\", ""});
  EXPECT_EQ(result.exitCode, 7) << result.err;
  EXPECT_EQ(result.out, "[C:\\A.TXT]\n[two words]\n[-x]\n[/Y]\n[say \"hi\"]\n[C:\\A B\\]\n[]\n");
}

TEST_F(Os2ctlTest, RunSaysWhyAProgramCannotStart) {
  ASSERT_EQ(Run({"init"}).exitCode, 0);
  Result missing = Run({"run", "NOSUCH.EXE"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(Contains(missing.err, "NOSUCH.EXE: ERROR_FILE_NOT_FOUND (2)")) << missing.err;
  Result bare = Run({"run"});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_TRUE(Contains(bare.err, "usage: os2ctl run PROGRAM")) << bare.err;
}

// The system's editor and viewer are there after init; with no display they
// say so on stderr and end with 1, as the other programs with windows do.
TEST_F(Os2ctlTest, RunStartsTheSystemEditorAndViewer) {
  ASSERT_EQ(Run({"init"}).exitCode, 0);
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) ::unsetenv(variable);
  const struct {
    std::vector<std::string> words;
    const char* said;
  } cases[] = {
      {{"run", "E.EXE", "C:\\NOTES.TXT"}, "e: there is no display to show windows on"},
      {{"run", "VIEW", "WPSGUIDE"}, "view: there is no display to show windows on"},
  };
  for (const auto& c : cases) {
    Result result = Run(c.words);
    EXPECT_EQ(result.exitCode, 1) << c.words[1];
    EXPECT_TRUE(Contains(result.err, c.said)) << result.err;
  }
}

}  // namespace
