// os2ctl run as a user runs it: a separate process on the prefix in
// OS2_PREFIX, judged by its exit code and what it prints.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "os2ctl_fixture.h"
#include "test_prefix.h"

namespace fs = std::filesystem;

namespace {

using os2ctl_test::Os2ctlTest;
using os2ctl_test::Result;

TEST_F(Os2ctlTest, InitMakesAWholeSystemAndSaysSo) {
  const fs::path fresh = prefix.dir() / "new";
  UsePrefix(fresh);
  Result init = Run({"init"});
  ASSERT_EQ(init.exitCode, 0) << init.err;
  EXPECT_TRUE(Contains(init.out, fresh.string()));
  EXPECT_TRUE(Contains(init.out, "drive C: " + (fresh / "drives" / "C").string()));
  EXPECT_TRUE(Contains(init.out, "C:\\CONFIG.SYS"));
  EXPECT_TRUE(Contains(init.out, "C:\\OS2\\INI.RC"));

  const std::string configSys = prefix.ReadHostFile("new/drives/C/CONFIG.SYS");
  EXPECT_TRUE(Contains(configSys, "\r\nSET USER_INI=C:\\OS2\\OS2.INI\r\n"));
  EXPECT_TRUE(Contains(configSys, "\r\nSET SYSTEM_INI=C:\\OS2\\OS2SYS.INI\r\n"));
  const std::string iniRc = prefix.ReadHostFile("new/drives/C/OS2/INI.RC");
  EXPECT_EQ(iniRc.rfind("CODEPAGE 850\r\n", 0), 0u);
  EXPECT_TRUE(Contains(iniRc, "OBJECTID=<WP_DRIVES>;"));
}

TEST_F(Os2ctlTest, InitTwiceLeavesAChangedConfigSysAlone) {
  const fs::path fresh = prefix.dir() / "new";
  UsePrefix(fresh);
  ASSERT_EQ(Run({"init"}).exitCode, 0);
  prefix.WriteHostFile("new/drives/C/CONFIG.SYS", "REM mine\r\n");
  Result again = Run({"init"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_FALSE(Contains(again.out, "CONFIG.SYS"));
  EXPECT_EQ(prefix.ReadHostFile("new/drives/C/CONFIG.SYS"), "REM mine\r\n");
}

TEST_F(Os2ctlTest, LaunchersAreExecutableAndNameTheToolFolder) {
  ASSERT_EQ(Run({"init"}).exitCode, 0);
  const std::string toolDir = fs::path(OS2CTL_PATH).parent_path().string();
  const struct {
    const char* launcher;
    const char* tool;
  } launchers[] = {{"OS2/MAKEINI.EXE", "makeini"},
                 {"OS2/XCOPY.EXE", "xcopy"},
                 {"OS2/E.EXE", "e"},
                 {"OS2/VIEW.EXE", "view"}};
  for (const auto& entry : launchers) {
    const fs::path host = prefix.DriveDir('C') / entry.launcher;
    EXPECT_EQ(::access(host.c_str(), X_OK), 0) << entry.launcher;
    EXPECT_EQ(prefix.ReadHostFile(fs::path("drives/C") / entry.launcher),
              "#!/bin/sh\nexec '" + toolDir + "/" + entry.tool + "' \"$@\"\n");
  }
}

// A tool folder whose name needs quoting: the launcher still reaches the
// tool and hands it its arguments unchanged.
TEST_F(Os2ctlTest, LaunchersRunTheToolOfTheFolderOs2ctlRunsFrom) {
  const fs::path tools = prefix.dir() / "it's $HOME \"bin\"";
  fs::create_directories(tools);
  fs::copy_file(OS2CTL_PATH, tools / "os2ctl");
  prefix.WriteHostFile(tools.lexically_relative(prefix.dir()) / "makeini",
                       "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
  fs::permissions(tools / "makeini", fs::perms::owner_all);
  const fs::path fresh = prefix.dir() / "new";
  UsePrefix(fresh);

  {
    // Run the copy rather than the built program.
    pid_t child = ::fork();
    if (child == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl((tools / "os2ctl").c_str(), "os2ctl", "init", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const fs::path launcher = fresh / "drives" / "C" / "OS2" / "MAKEINI.EXE";
  const fs::path output = prefix.dir() / "launched.out";
  std::string command = "'" + launcher.string() + "' 'C:\\OS2\\OS2.INI' 'two words' > '" + output.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(prefix.ReadHostFile("launched.out"), "[C:\\OS2\\OS2.INI]\n[two words]\n");
}

TEST_F(Os2ctlTest, AMissingPrefixNamedExplicitlyIsAnErrorAndStaysMissing) {
  const fs::path missing = prefix.dir() / "nowhere";
  UsePrefix(missing);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"path", "C:\\CONFIG.SYS"}, {"drive"}, {"attrib", "C:\\CONFIG.SYS"}}) {
    Result result = Run(words);
    EXPECT_EQ(result.exitCode, 1) << words[0];
    EXPECT_TRUE(Contains(result.err, missing.string())) << result.err;
    EXPECT_TRUE(Contains(result.err, "os2ctl init")) << result.err;
  }
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(Os2ctlTest, PathPrintsTheHostPathAlsoOfANewFile) {
  prefix.WriteHostFile("drives/C/Config.Sys", "x");
  Result existing = Run({"path", "c:\\CONFIG.SYS"});
  EXPECT_EQ(existing.exitCode, 0);
  EXPECT_EQ(existing.out, (prefix.DriveDir('C') / "Config.Sys").string() + "\n");
  Result fresh = Run({"path", "C:\\New File.txt"});
  EXPECT_EQ(fresh.exitCode, 0);
  EXPECT_EQ(fresh.out, (prefix.DriveDir('C') / "New File.txt").string() + "\n");

  Result missingDir = Run({"path", "C:\\NoDir\\x"});
  EXPECT_EQ(missingDir.exitCode, 1);
  EXPECT_TRUE(Contains(missingDir.err, "C:\\NoDir\\x"));
  EXPECT_TRUE(Contains(missingDir.err, "ERROR_PATH_NOT_FOUND (3)"));
}

TEST_F(Os2ctlTest, DriveMapsListsAndRemovesButKeepsTheFolder) {
  Result map = Run({"drive", "d:", "lan/share", "FAT"}, prefix.dir());
  ASSERT_EQ(map.exitCode, 0) << map.err;
  const fs::path folder = prefix.dir() / "lan" / "share";
  EXPECT_TRUE(fs::is_directory(folder));

  Result list = Run({"drive"});
  EXPECT_TRUE(Contains(list.out, "C: " + prefix.DriveDir('C').string() + " HPFS"));
  EXPECT_TRUE(Contains(list.out, "D: " + folder.string() + " FAT"));
  EXPECT_EQ(Run({"path", "d:\\readme.txt"}).out, (folder / "README.TXT").string() + "\n");

  Result remove = Run({"drive", "D"});
  EXPECT_EQ(remove.exitCode, 0) << remove.err;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(Contains(Run({"drive"}).out, "D: "));
  EXPECT_EQ(Run({"path", "D:\\x"}).exitCode, 1);

  EXPECT_EQ(Run({"drive", "D"}).exitCode, 1);  // no longer mapped
  EXPECT_EQ(Run({"drive", "C"}).exitCode, 1);  // the boot drive stays
}

TEST_F(Os2ctlTest, AttribSetsAndClearsBitsAndPrintsThemInHex) {
  prefix.WriteHostFile("drives/C/FILE.TXT", "x");
  fs::create_directories(prefix.DriveDir('C') / "Dir");
  const struct {
    std::vector<std::string> words;
    const char* printed;
  } steps[] = {
      {{"attrib", "C:\\FILE.TXT"}, "20\n"},
      {{"attrib", "C:\\FILE.TXT", "+R"}, "21\n"},
      {{"attrib", "C:\\file.txt"}, "21\n"},
      {{"attrib", "C:\\FILE.TXT", "-R"}, "20\n"},
      {{"attrib", "C:\\FILE.TXT", "+h", "+S", "-A"}, "06\n"},
      {{"attrib", "C:\\DIR"}, "10\n"},
      {{"attrib", "C:\\Dir", "+H", "+A"}, "32\n"},
      {{"attrib", "C:\\"}, "10\n"},
  };
  for (const auto& step : steps) {
    Result result = Run(step.words);
    EXPECT_EQ(result.exitCode, 0) << step.words.back() << result.err;
    EXPECT_EQ(result.out, step.printed) << step.words.back();
  }
}

TEST_F(Os2ctlTest, EaSetThenGetGivesTheSameBytes) {
  prefix.WriteHostFile("drives/C/FILE.TXT", "x");
  const std::string value("\xFD\xFF\x05\x00Hello\x00\xFF", 11);
  ASSERT_EQ(Run({"ea", "set", "C:\\FILE.TXT", ".LONGNAME", "FDFF050048656C6C6F00ff"}).exitCode, 0);
  Result get = Run({"ea", "get", "c:\\file.txt", ".longname"});
  EXPECT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(get.out, value);

  // Directories carry them too; an empty value removes one.
  fs::create_directories(prefix.DriveDir('C') / "Dir");
  ASSERT_EQ(Run({"ea", "set", "C:\\Dir", "X", "01"}).exitCode, 0);
  EXPECT_EQ(Run({"ea", "get", "C:\\Dir", "X"}).out, "\x01");
  ASSERT_EQ(Run({"ea", "set", "C:\\FILE.TXT", ".LONGNAME", ""}).exitCode, 0);
  Result gone = Run({"ea", "get", "C:\\FILE.TXT", ".LONGNAME"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_TRUE(Contains(gone.err, ".LONGNAME"));
  EXPECT_EQ(Run({"attrib", "C:\\FILE.TXT"}).out, "20\n");  // the bits are untouched
}

TEST_F(Os2ctlTest, MissingObjectsExitOneNamingThem) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"attrib", "C:\\GONE.TXT", "+R"},
        {"ea", "get", "C:\\GONE.TXT", "X"},
        {"ea", "set", "C:\\GONE.TXT", "X", "01"}}) {
    Result result = Run(words);
    EXPECT_EQ(result.exitCode, 1) << words[0];
    EXPECT_TRUE(Contains(result.err, "C:\\GONE.TXT")) << result.err;
  }
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "GONE.TXT"));
}

TEST_F(Os2ctlTest, BadArgumentsExitTwoWithAUsageLine) {
  prefix.WriteHostFile("drives/C/FILE.TXT", "x");
  const std::vector<std::string> cases[] = {
      {"path"},
      {"path", "C:\\A", "C:\\B"},
      {"init", "extra"},
      {"drive", "CC", "folder"},
      {"drive", "1", "folder"},
      {"drive", "D", "folder", "NTFS"},
      {"attrib"},
      {"attrib", "C:\\FILE.TXT", "+Q"},
      {"attrib", "C:\\FILE.TXT", "R"},
      {"ea", "get", "C:\\FILE.TXT"},
      {"ea", "put", "C:\\FILE.TXT", "X", "01"},
      {"ea", "set", "C:\\FILE.TXT", "X", "ABC"},
      {"ea", "set", "C:\\FILE.TXT", "X", "0G"},
      {"no-such-verb"},
      {},
  };
  for (const std::vector<std::string>& words : cases) {
    Result result = Run(words);
    std::string shown = words.empty() ? "(none)" : words[0] + (words.size() > 1 ? " " + words.back() : "");
    EXPECT_EQ(result.exitCode, 2) << shown;
    EXPECT_TRUE(Contains(result.err, "usage: os2ctl")) << shown << ": " << result.err;
  }
  EXPECT_FALSE(fs::exists(prefix.dir() / "folder"));
  EXPECT_EQ(Run({"attrib", "C:\\FILE.TXT"}).out, "20\n");
}

TEST_F(Os2ctlTest, HelpListsTheVerbs) {
  Result help = Run({"help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* verb : {"init", "path", "drive", "attrib", "ea"})
    EXPECT_TRUE(Contains(help.out, std::string("os2ctl ") + verb)) << verb;
}

}  // namespace
