// Provisioning a new emulated system: what a fresh boot drive holds, and
// that provisioning again changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dos/os2err.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "dos/provision.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

class ProvisionTest : public os2::test::PrefixTest {
 protected:
  fs::path fresh = prefix.dir() / "fresh";

  std::string Read(const fs::path& relativeToFresh) const {
    return prefix.ReadHostFile(fs::path("fresh") / relativeToFresh);
  }
};

// Lines of a CR LF text; fails the test on a bare LF.
static std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with a line end";
      break;
    }
    EXPECT_TRUE(end > start && text[end - 1] == '\r') << "bare LF after: " << text.substr(start, end - start);
    lines.push_back(text.substr(start, end > start ? end - start - 1 : 0));
    start = end + 1;
  }
  return lines;
}

static std::string Trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

// The three quoted strings of an entry line: application, key, value.
static std::vector<std::string> QuotedStrings(const std::string& line) {
  std::vector<std::string> strings;
  size_t pos = 0;
  while ((pos = line.find('"', pos)) != std::string::npos) {
    std::string text;
    for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
      if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;  // RC escape
      text += line[pos];
    }
    strings.push_back(text);
    ++pos;
  }
  return strings;
}

static std::vector<std::string> Fields(const std::string& key) {
  std::vector<std::string> fields;
  std::stringstream in(key);
  std::string field;
  while (std::getline(in, field, ';')) fields.push_back(field);
  return fields;
}

TEST_F(ProvisionTest, FreshFolderGetsTheSystemFilesAndSaysWhatItMade) {
  std::vector<std::string> made;
  ASSERT_EQ(ProvisionPrefix(fresh, &made), NO_ERROR);
  EXPECT_TRUE(fs::exists(fresh / "system.conf"));
  EXPECT_TRUE(fs::is_directory(fresh / "drives" / "C" / "OS2" / "DLL"));
  EXPECT_TRUE(fs::is_directory(fresh / "drives" / "C" / "OS2" / "HELP"));

  std::set<std::string> madeSet(made.begin(), made.end());
  for (const char* expected : {"C:\\CONFIG.SYS", "C:\\OS2\\INI.RC", "C:\\OS2\\INISYS.RC", "C:\\OS2\\MAKEINI.EXE",
                               "C:\\OS2\\XCOPY.EXE", "C:\\OS2\\E.EXE", "C:\\OS2\\VIEW.EXE", "C:\\OS2"})
    EXPECT_TRUE(madeSet.count(expected)) << expected;
  EXPECT_TRUE(madeSet.count("prefix " + fresh.string()));
  EXPECT_TRUE(madeSet.count("drive C: " + (fresh / "drives" / "C").string() + " HPFS"));

  std::vector<std::string> config = CrLfLines(Read("drives/C/CONFIG.SYS"));
  std::set<std::string> configLines(config.begin(), config.end());
  for (const char* expected : {"SET USER_INI=C:\\OS2\\OS2.INI", "SET SYSTEM_INI=C:\\OS2\\OS2SYS.INI",
                               "LIBPATH=.;C:\\OS2\\DLL;C:\\", "SET PATH=C:\\OS2;C:\\", "SET HELP=C:\\OS2\\HELP",
                               "SET RUNWORKPLACE=C:\\OS2\\PMSHELL.EXE"})
    EXPECT_TRUE(configLines.count(expected)) << expected;
}

TEST_F(ProvisionTest, IniRcIsAResourceScriptWithTheDesktopFirst) {
  ASSERT_EQ(ProvisionPrefix(fresh), NO_ERROR);
  std::vector<std::string> lines = CrLfLines(Read("drives/C/OS2/INI.RC"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "CODEPAGE 850");

  int blocks = 0, depth = 0;
  bool sawDesktop = false, sawDrives = false;
  std::set<std::string> objectIds;
  for (const std::string& raw : lines) {
    std::string line = Trimmed(raw);
    if (line.rfind("STRINGTABLE", 0) == 0) ++blocks;
    if (line == "BEGIN") {
      EXPECT_EQ(++depth, 1);
    }
    if (line == "END") {
      EXPECT_EQ(--depth, 0);
    }
    if (line.find("PM_InstallObject") == std::string::npos) continue;
    EXPECT_EQ(depth, 1) << line;
    std::vector<std::string> entry = QuotedStrings(line);
    ASSERT_EQ(entry.size(), 3u) << line;
    std::vector<std::string> key = Fields(entry[1]);
    ASSERT_GE(key.size(), 3u) << line;
    if (!sawDesktop) {
      // The shell makes the desktop first; everything else goes into it.
      EXPECT_EQ(line, "\"PM_InstallObject\" \"Desktop;WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\"");
      EXPECT_EQ(key[2], "?:\\");
      sawDesktop = true;
    } else {
      EXPECT_TRUE(objectIds.count(key[2])) << "placed in a folder not made before it: " << line;
      EXPECT_EQ(entry[2].back(), ';') << line;
    }
    size_t id = entry[2].find("OBJECTID=");
    if (id != std::string::npos) objectIds.insert(entry[2].substr(id + 9, entry[2].find(';', id) - id - 9));
    if (key[1] == "WPDrives") sawDrives = entry[2].find("OBJECTID=<WP_DRIVES>") != std::string::npos;
  }
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(depth, 0);
  EXPECT_TRUE(sawDrives);
  EXPECT_TRUE(objectIds.count("<WP_OS2SYS>"));

  std::vector<std::string> system = CrLfLines(Read("drives/C/OS2/INISYS.RC"));
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(system[0], "CODEPAGE 850");
}

TEST_F(ProvisionTest, ProvisioningTwiceChangesNothing) {
  ASSERT_EQ(ProvisionPrefix(fresh), NO_ERROR);
  const std::string changed = "SET USER_INI=C:\\MINE.INI\r\n";
  prefix.WriteHostFile("fresh/drives/C/CONFIG.SYS", changed);
  fs::remove(fresh / "drives" / "C" / "OS2" / "INISYS.RC");

  std::vector<std::string> made;
  ASSERT_EQ(ProvisionPrefix(fresh, &made), NO_ERROR);
  EXPECT_EQ(Read("drives/C/CONFIG.SYS"), changed);
  EXPECT_EQ(made, std::vector<std::string>{"C:\\OS2\\INISYS.RC"});
  made.clear();
  ASSERT_EQ(ProvisionPrefix(fresh, &made), NO_ERROR);
  EXPECT_TRUE(made.empty());
}

TEST_F(ProvisionTest, FilesNameTheBootDriveOfSystemConf) {
  SystemConfig config = DefaultSystemConfig(fresh);
  config.bootDrive = 'D';
  config.drives['D'].hostDir = fresh / "drives" / "D";
  ASSERT_EQ(SaveSystemConfig(fresh, config), NO_ERROR);
  ASSERT_EQ(ProvisionPrefix(fresh), NO_ERROR);

  EXPECT_FALSE(fs::exists(fresh / "drives" / "C" / "CONFIG.SYS"));
  const std::string configSys = Read("drives/D/CONFIG.SYS");
  EXPECT_NE(configSys.find("SET USER_INI=D:\\OS2\\OS2.INI\r\n"), std::string::npos);
  EXPECT_EQ(configSys.find("C:\\"), std::string::npos);
  const std::string iniRc = Read("drives/D/OS2/INI.RC");
  EXPECT_NE(iniRc.find("EXENAME=D:\\\\OS2\\\\CMD.EXE;"), std::string::npos);
  EXPECT_NE(iniRc.find("?:\\\\"), std::string::npos);  // the desktop stays on the boot drive's root
}

TEST_F(ProvisionTest, ExistingFoldersAreFoundWithoutRegardToCase) {
  fs::create_directories(fresh / "drives" / "C" / "Os2");
  ASSERT_EQ(ProvisionPrefix(fresh), NO_ERROR);
  EXPECT_TRUE(fs::exists(fresh / "drives" / "C" / "Os2" / "INI.RC"));
  EXPECT_FALSE(fs::exists(fresh / "drives" / "C" / "OS2"));
}

TEST_F(ProvisionTest, FatBootDriveGetsUpperCaseNames) {
  SystemConfig config = DefaultSystemConfig(fresh);
  config.drives['C'].type = FileSystemType::FAT;
  ASSERT_EQ(SaveSystemConfig(fresh, config), NO_ERROR);
  ASSERT_EQ(ProvisionPrefix(fresh), NO_ERROR);
  for (const auto& entry : fs::recursive_directory_iterator(fresh / "drives" / "C")) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(name, UpperName(name));
    EXPECT_EQ(CheckName(name, FileSystemType::FAT), NO_ERROR) << name;
  }
}

TEST_F(ProvisionTest, UnmappedBootDriveFails) {
  SystemConfig config = DefaultSystemConfig(fresh);
  config.bootDrive = 'E';
  ASSERT_EQ(SaveSystemConfig(fresh, config), NO_ERROR);
  EXPECT_EQ(ProvisionPrefix(fresh), ERROR_INVALID_DRIVE);
}

TEST_F(ProvisionTest, ExistingUnreadableSystemConfIsNotReplaced) {
  prefix.WriteHostFile("fresh/system.conf", "boot_drive = C\n");
  fs::permissions(fresh / "system.conf", fs::perms::none);
  if (::access((fresh / "system.conf").c_str(), R_OK) == 0) GTEST_SKIP() << "running as root";
  EXPECT_NE(ProvisionPrefix(fresh), NO_ERROR);
  fs::permissions(fresh / "system.conf", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(prefix.ReadHostFile("fresh/system.conf"), "boot_drive = C\n");
}

// The hook of the layers above runs with the process already on the new
// prefix, so it can use the layer's calls there.
static fs::path hookPrefix;
static bool hookSawConfigSys = false;
static APIRET RecordingHook(const fs::path& prefix) {
  hookPrefix = prefix;
  ResolvedPath config;
  hookSawConfigSys = ResolvePath("C:\\CONFIG.SYS", config) == NO_ERROR && config.exists &&
                     PrefixDirectory() == prefix;
  return 112;
}

TEST_F(ProvisionTest, ProvisionSystemRunsTheHookOnTheNewPrefix) {
  ProvisionHook previous = CurrentProvisionHook();
  SetProvisionHook(RecordingHook);
  APIRET rc = ProvisionSystem(fresh);
  SetProvisionHook(previous);
  EXPECT_EQ(rc, 112u);  // the hook's answer is the answer
  EXPECT_EQ(hookPrefix, fresh);
  EXPECT_TRUE(hookSawConfigSys);
}

}  // namespace
