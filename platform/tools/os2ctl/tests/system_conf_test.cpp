// system.conf as os2ctl meets it: what init writes, how a bad value or an
// unknown key is reported, the drive faults os2ctl sets, and where the
// system comes from (OS2_PREFIX, the default prefix).
#include <cstdlib>
#include <optional>

#include "os2ctl_fixture.h"

namespace {

using os2ctl_test::Os2ctlTest;
using os2ctl_test::Result;
namespace fs = std::filesystem;


// Sets an environment variable (or removes it) for one scope.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvironmentVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(Os2ctlTest, InitWritesEveryKeyWithItsDefaultAfterAComment) {
  const fs::path fresh = prefix.dir() / "new";
  UsePrefix(fresh);
  ASSERT_EQ(Run({"init"}).exitCode, 0);
  const std::string conf = prefix.ReadHostFile("new/system.conf");
  const char* lines[] = {
      "boot_drive = C",          "version = 20.45",       "codepage = 850",         "shell = running",
      "country = 1",             "date_order = MDY",      "date_separator = /",     "time_24h = no",
      "time_separator = :",      "drive.C = drives/C",    "drive.C.type = HPFS",    "drive.C.remote = no",
      "drive.C.not_ready = no",  "drive.C.write_protected = no",                    "drive.C.capacity = 0",
  };
  for (const char* line : lines) EXPECT_TRUE(Contains(conf, std::string("\n") + line + "\n")) << line;
  // Every group of keys says what it means.
  EXPECT_TRUE(Contains(conf, "# The drive the system starts from.\nboot_drive = C\n"));
  EXPECT_TRUE(Contains(conf, "capacity in bytes, K, M or G"));
  EXPECT_EQ(Run({"drive"}).err, "");  // read back without a word of complaint
}

// Each line replaces the default C line or joins the file; errors stop
// every verb, warnings do not.
TEST_F(Os2ctlTest, SystemConfProblemsNameFileLineAndKey) {
  const struct {
    const char* line;
    bool error;
    const char* key;
  } cases[] = {
      {"drive.C.capacity = 10Q", true, "drive.C.capacity"},
      {"drive.C.type = NTFS", true, "drive.C.type"},
      {"drive.C.write_protected = maybe", true, "drive.C.write_protected"},
      {"boot_drive = CC", true, "boot_drive"},
      {"date_order = DDD", true, "date_order"},
      {"codepage = 99999", true, "codepage"},
      {"version = twenty", true, "version"},
      {"shell = sleeping", true, "shell"},
      {"just some words", true, ""},
      {"drive.E.type = FAT", true, "drive.E"},  // a drive with no folder
      {"colour = blue", false, "colour"},
      {"drive.C.speed = fast", false, "drive.C.speed"},
  };
  const std::string conf = prefix.ReadHostFile("system.conf");
  for (const auto& c : cases) {
    prefix.WriteHostFile("system.conf", conf + "# a comment\n\n" + c.line + "\n");
    const int line = static_cast<int>(std::count(conf.begin(), conf.end(), '\n')) + 3;
    Result result = Run({"path", "C:\\CONFIG.SYS"});
    const std::string where = (prefix.dir() / "system.conf").string() + ":" + std::to_string(line) + ": ";
    EXPECT_TRUE(Contains(result.err, where + (c.error ? "" : "warning: ") + c.key)) << c.line << "\n" << result.err;
    EXPECT_EQ(result.exitCode, c.error ? 1 : 0) << c.line;
  }
}

// The platform reads system.conf for every program, so every one says so.
TEST_F(Os2ctlTest, EveryProgramReportsABadSystemConf) {
  const std::string conf = prefix.ReadHostFile("system.conf");
  prefix.WriteHostFile("system.conf", conf + "drive.C.capacity = 10Q\n");
  const std::string where = (prefix.dir() / "system.conf").string() + ":";
  for (const char* tool : {"makeini", "xcopy"}) {
    Result result = RunTool(tool, {"C:\\A", "C:\\B"});
    EXPECT_TRUE(Contains(result.err, where)) << tool << ": " << result.err;
    EXPECT_TRUE(Contains(result.err, "drive.C.capacity: bad value \"10Q\"")) << tool << ": " << result.err;
  }
}

TEST_F(Os2ctlTest, UnknownKeysSurviveARewrite) {
  prefix.WriteHostFile("system.conf", prefix.ReadHostFile("system.conf") + "colour = blue\n");
  Result map = Run({"drive", "D", (prefix.dir() / "d").string()});
  EXPECT_EQ(map.exitCode, 0) << map.err;
  EXPECT_TRUE(Contains(map.err, "warning: colour")) << map.err;
  EXPECT_TRUE(Contains(prefix.ReadHostFile("system.conf"), "\ncolour = blue\n"));
}

TEST_F(Os2ctlTest, DriveFaultsAreSetAndClearedByOs2ctl) {
  prefix.WriteHostFile("drives/C/FILE.TXT", "x");
  const struct {
    std::vector<std::string> set;
    const char* conf;               // the line system.conf then holds
    std::vector<std::string> probe;  // what then fails
    const char* error;
  } cases[] = {
      {{"--not-ready"}, "drive.C.not_ready = yes", {"path", "C:\\FILE.TXT"}, "ERROR_NOT_READY (21)"},
      {{"--write-protected"}, "drive.C.write_protected = yes", {"attrib", "C:\\FILE.TXT", "+R"},
       "ERROR_WRITE_PROTECT (19)"},
      {{"--capacity", "1k"}, "drive.C.capacity = 1024", {"ini", "set", "C:\\BIG.INI", "A", "K", std::string(2000, 'x')},
       "PMERR_INI_WRITE_FAIL (0x1306)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"drive", "C"};
    words.insert(words.end(), c.set.begin(), c.set.end());
    Result set = Run(words);
    ASSERT_EQ(set.exitCode, 0) << c.conf << set.err;
    EXPECT_TRUE(Contains(prefix.ReadHostFile("system.conf"), std::string("\n") + c.conf + "\n")) << c.conf;
    Result probe = Run(c.probe);
    EXPECT_EQ(probe.exitCode, 1) << c.conf;
    EXPECT_TRUE(Contains(probe.err, c.error)) << c.conf << ": " << probe.err;
    ASSERT_EQ(Run({"drive", "C", "--ready", "--writable", "--capacity", "0"}).exitCode, 0);
    EXPECT_EQ(Run(c.probe).exitCode, 0) << c.conf;
  }
  EXPECT_TRUE(Contains(Run({"drive"}).out, "C: " + prefix.DriveDir('C').string() + " HPFS boot\n"));
}

TEST_F(Os2ctlTest, CapacitiesTakeSuffixes) {
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {{"65536", "65536"}, {"64K", "65536"}, {"10M", "10485760"}, {"2g", "2147483648"}, {"0", "0"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"drive", "C", "--capacity", c.given}).exitCode, 0) << c.given;
    EXPECT_TRUE(Contains(prefix.ReadHostFile("system.conf"), std::string("drive.C.capacity = ") + c.stored + "\n"))
        << c.given;
  }
  for (const char* bad : {"10Q", "K", "-1", "99999999999999999999", "1.5M"}) {
    Result result = Run({"drive", "C", "--capacity", bad});
    EXPECT_EQ(result.exitCode, 2) << bad;
    EXPECT_TRUE(Contains(result.err, bad)) << result.err;
  }
}

TEST_F(Os2ctlTest, ARelativePrefixIsRefused) {
  UsePrefix("relative/os2");
  for (const std::vector<std::string>& words : {std::vector<std::string>{"init"}, {"drive"}}) {
    Result result = Run(words, prefix.dir());
    EXPECT_EQ(result.exitCode, 1) << words[0];
    EXPECT_TRUE(Contains(result.err, "OS2_PREFIX=relative/os2 is a relative path")) << result.err;
  }
  EXPECT_FALSE(fs::exists(prefix.dir() / "relative"));
}

TEST_F(Os2ctlTest, MakingTheDefaultSystemIsSaidOnceOnStderr) {
  const fs::path data = prefix.dir() / "data";
  EnvironmentVariable noPrefix("OS2_PREFIX", nullptr);
  EnvironmentVariable home("XDG_DATA_HOME", data.c_str());
  Result first = Run({"drive"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, "made the emulated system in " + (data / "wendaro" / "os2").string() + "\n");
  EXPECT_TRUE(Contains(first.out, "C: "));
  Result second = Run({"drive"});
  EXPECT_EQ(second.err, "");
}

TEST_F(Os2ctlTest, PathMapsAHostPathToItsOs2Path) {
  fs::create_directories(prefix.DriveDir('C') / "OS2" / "Dll");
  const struct {
    fs::path host;
    const char* os2;
  } cases[] = {
      {prefix.DriveDir('C') / "OS2" / "Dll", "C:\\OS2\\Dll\n"},
      {prefix.DriveDir('C') / "OS2" / "NEW.TXT", "C:\\OS2\\NEW.TXT\n"},  // need not exist
      {prefix.DriveDir('C'), "C:\\\n"},
  };
  for (const auto& c : cases) {
    Result result = Run({"path", "-w", c.host.string()});
    EXPECT_EQ(result.exitCode, 0) << c.host << result.err;
    EXPECT_EQ(result.out, c.os2) << c.host;
  }
  Result relative = Run({"path", "--os2", "drives/C/OS2"}, prefix.dir());
  EXPECT_EQ(relative.out, "C:\\OS2\n");
  Result nowhere = Run({"path", "-w", "/etc/passwd"});
  EXPECT_EQ(nowhere.exitCode, 1);
  EXPECT_TRUE(Contains(nowhere.err, "/etc/passwd: lies on no drive")) << nowhere.err;
}

}  // namespace
