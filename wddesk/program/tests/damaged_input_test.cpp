// Damaged or unusable input given to WDDESK as a user gives it: a settings
// profile that no longer reads, an extended-attribute store that is
// damaged inside the desktop, command-line values too long to use and
// profiles a switch cannot find. Each is said on stderr and none quietly
// changes the wrong thing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../engine/tests/host_snapshot.h"
#include "booted_system.h"

namespace wddesk::test {
namespace {

namespace fs = std::filesystem;

void WriteHost(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

class DamagedInputTest : public BootedSystemTest {};

TEST_F(DamagedInputTest, DamagedSettingsProfileIsKeptAsideAndAFreshOneTakesTheSwitches) {
  const std::string damaged[] = {std::string(1500, '\x7f'), "OS/2 was here"};
  const char* keptAs[] = {"WENDARO.BAD", "WENDARO.BA1"};
  for (int run = 0; run < 2; ++run) {
    WriteHost(Host("WENDARO.INI"), damaged[run]);
    const ProgramResult got = RunWddesk({"/BACKUP", "/NOPROMPT", "/LOC=C:\\ELSEWHERE", kLogArgument});
    EXPECT_EQ(got.exitCode, 0) << got.standardError;
    EXPECT_NE(got.standardError.find("WENDARO.INI is damaged: it is kept as C:\\" + std::string(keptAs[run])),
              std::string::npos)
        << got.standardError;
    EXPECT_EQ(prefix.ReadHostFile(fs::path("drives/C") / keptAs[run]), damaged[run]);
    EXPECT_EQ(SettingsValue("Wendaro", "ImageBackupPath"), std::string("C:\\ELSEWHERE") + '\0');
    EXPECT_EQ(SettingsValue("Wendaro", "LogFileSpec"), std::string(kLog) + '\0');
    EXPECT_EQ(ArchiveSets("ELSEWHERE"), static_cast<size_t>(run + 1));
    EXPECT_EQ(ArchiveSets("ARCHIVE"), 0u);
  }
}

TEST_F(DamagedInputTest, DamagedCompanionInTheDesktopLeavesTheItemOutAndEndsWithTwo) {
  WriteHost(Host("Desktop/note.txt"), "a note");
  WriteHost(Host("Desktop/note.txt:ea"), "damaged");
  WriteHost(Host("Desktop/other.txt"), "another note");
  const ProgramResult got = RunWddesk({"/BACKUP", "/NOPROMPT", kLogArgument});
  EXPECT_EQ(got.exitCode, 2) << got.standardError;
  EXPECT_NE(got.standardError.find("Error 276 occurred on line 2453"), std::string::npos) << got.standardError;
  ASSERT_EQ(ArchiveSets("ARCHIVE"), 1u);
  const std::string control = prefix.ReadHostFile("drives/C/ARCHIVE/R0000000.CTL");
  EXPECT_EQ(control.find("note.txt"), std::string::npos);
  EXPECT_NE(control.find("C:\\Desktop\\other.txt"), std::string::npos);
  EXPECT_NE(Log().find("Completed Workplace Image Backup"), std::string::npos);
}

// A running profile that does not read whole gives no set, and says so.
TEST_F(DamagedInputTest, BackupOfADamagedRunningProfileEndsWithTwoAndWritesNoSet) {
  ASSERT_EQ(RunWddesk({"/BACKUP", "/NOPROMPT", "/MAXREVS=1"}).exitCode, 0);
  const std::string whole = prefix.ReadHostFile("drives/C/OS2/OS2.INI");
  WriteHost(Host("OS2/OS2.INI"), whole.substr(0, 1500));
  const ProgramResult got = RunWddesk({"/BACKUP", "/NOPROMPT"});
  EXPECT_EQ(got.exitCode, 2);
  // The desktop is looked up in that profile: it cannot be found (3).
  EXPECT_NE(got.standardError.find("Program Error 3 occurred"), std::string::npos) << got.standardError;
  EXPECT_EQ(ArchiveSets("ARCHIVE"), 1u);
  EXPECT_NE(prefix.ReadHostFile("drives/C/ARCHIVE/R0000000.CTL").find("DESKTOP \"C:\\Desktop\""), std::string::npos);
}

// A set planted in the archive to wipe the drive is refused as a whole.
TEST_F(DamagedInputTest, PlantedSetIsRefusedAndTheMachineStaysAsItWas) {
  ASSERT_EQ(RunWddesk({"/BACKUP", "/NOPROMPT"}).exitCode, 0);
  std::string control = prefix.ReadHostFile("drives/C/ARCHIVE/R0000000.CTL");
  control.replace(control.find("DESKTOP \"C:\\Desktop\""), 20, "DESKTOP \"C:\\\"");
  WriteHost(Host("ARCHIVE/R0000000.CTL"), control);
  const HostSnapshot before = TakeHostSnapshot(prefix.dir());
  const ProgramResult got = RunWddesk({"/RESTORE", "/NOPROMPT"});
  EXPECT_EQ(got.exitCode, 2);
  EXPECT_NE(got.standardError.find("Program Error 13 occurred"), std::string::npos) << got.standardError;
  EXPECT_NE(got.standardError.find("Archive set not restored (error 13) at: C:\\\n"), std::string::npos)
      << got.standardError;
  ExpectSameHostTree(before, TakeHostSnapshot(prefix.dir()), "restore of a planted set");
}

// Values that would be cut short, refused later or never match fail the
// run before anything is stored, and the message names the switch.
TEST_F(DamagedInputTest, OverlongValuesFailBeforeAnythingChanges) {
  const std::string longPath = "C:\\" + std::string(5600, 'A');
  const struct {
    std::vector<std::string> arguments;
    const char* named;
  } cases[] = {
      {{"/BACKUP", "/NOPROMPT", "/LOC=" + longPath}, "/LOC=C:\\AAAA"},
      {{"/BACKUP", "/NOPROMPT", "/LOC=C:\\" + std::string(100000, 'B')}, "(100003 characters)"},
      {{"/BACKUP", "/NOPROMPT", "/LOG=C:\\" + std::string(257, 'L')}, "/LOG="},
      {{"/BACKUP", "/NOPROMPT", "/PROF=C:\\" + std::string(250, 'P')}, "/PROF="},
      {{"/SWITCH", "/NOPROMPT", "/USR=" + longPath, "/SYS=C:\\OS2\\OS2SYS.INI"}, "/USR="},
      {{"/SWITCH", "/NOPROMPT", "/DESKTOP=" + std::string(41, 'D')}, "/DESKTOP="},
      {{"/LOC=" + longPath}, "/LOC="},  // the main window's run too
  };
  const auto pairBefore = RunningPair();
  for (const auto& c : cases) {
    const HostSnapshot before = TakeHostSnapshot(prefix.dir());
    const ProgramResult got = RunWddesk(c.arguments);
    EXPECT_EQ(got.exitCode, 1) << c.named;
    EXPECT_NE(got.standardError.find(c.named), std::string::npos) << got.standardError;
    EXPECT_NE(got.standardError.find("is longer than"), std::string::npos) << got.standardError;
    ExpectSameHostTree(before, TakeHostSnapshot(prefix.dir()), c.named);
  }
  EXPECT_EQ(RunningPair(), pairBefore);
}

TEST_F(DamagedInputTest, SwitchToProfilesThatCannotBeFoundChangesNothing) {
  const struct {
    const char* user;
    const char* system;
    const char* named;
  } cases[] = {
      {"C:\\OS2\\NOSUCH.INI", "C:\\OS2\\OS2SYS.INI", "Profile C:\\OS2\\NOSUCH.INI cannot be used"},
      {"C:\\OS2\\OS2.INI", "C:\\NOWHERE\\OS2SYS.INI", "Profile C:\\NOWHERE\\OS2SYS.INI cannot be used"},
      {"Q:\\OS2.INI", "C:\\OS2\\OS2SYS.INI", "Profile Q:\\OS2.INI cannot be used"},
  };
  // The log file exists already, so that the runs change nothing else.
  ASSERT_EQ(RunWddesk({"/NOPROMPT", "/BACKUP", kLogArgument}).exitCode, 0);
  for (const auto& c : cases) {
    HostSnapshot before = TakeHostSnapshot(prefix.DriveDir('C'));
    const auto pairBefore = RunningPair();
    const ProgramResult got =
        RunWddesk({"/SWITCH", "/NOPROMPT", std::string("/USR=") + c.user, std::string("/SYS=") + c.system});
    EXPECT_EQ(got.exitCode, 2) << c.named;
    EXPECT_NE(got.standardError.find(c.named), std::string::npos) << got.standardError;
    EXPECT_EQ(RunningPair(), pairBefore) << c.named;
    HostSnapshot after = TakeHostSnapshot(prefix.DriveDir('C'));
    before.erase("WD.LOG");  // where the run says what it did
    after.erase("WD.LOG");
    ExpectSameHostTree(before, after, c.named);
  }
}

}  // namespace
}  // namespace wddesk::test
