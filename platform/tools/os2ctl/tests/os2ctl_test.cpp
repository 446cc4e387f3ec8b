// os2ctl run as a user runs it: a separate process on the prefix in
// OS2_PREFIX, judged by its exit code and what it prints.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_prefix.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class Os2ctlTest : public os2::test::PrefixTest {
 protected:
  // Runs os2ctl with the given words, in `cwd` when given.
  Result Run(const std::vector<std::string>& words, const fs::path& cwd = {}) {
    const fs::path outFile = prefix.dir() / "os2ctl.out", errFile = prefix.dir() / "os2ctl.err";
    std::vector<std::string> argv = {OS2CTL_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> pointers;
    for (std::string& word : argv) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
      if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    Result result;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = prefix.ReadHostFile("os2ctl.out");
    result.err = prefix.ReadHostFile("os2ctl.err");
    return result;
  }

  // Points OS2_PREFIX elsewhere for this test (the fixture restores it).
  void UsePrefix(const fs::path& dir) { ::setenv("OS2_PREFIX", dir.c_str(), 1); }

  static bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
  }
};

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
  } launchers[] = {{"OS2/MAKEINI.EXE", "makeini"}, {"OS2/XCOPY.EXE", "xcopy"}};
  for (const auto& entry : launchers) {
    const fs::path host = prefix.DriveDir('C') / entry.launcher;
    EXPECT_EQ(::access(host.c_str(), X_OK), 0) << entry.launcher;
    EXPECT_EQ(prefix.ReadHostFile(fs::path("drives/C") / entry.launcher),
              "#!/bin/sh\nexec '" + toolDir + "/" + entry.tool + "' \"$@\"\n");
  }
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
  EXPECT_TRUE(Contains(missingDir.err, "error 3"));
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
      {"ea", "set", "C:\\FILE.TXT", "X"},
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
