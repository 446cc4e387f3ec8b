// WDDESK run as a user runs it: separate processes on one booted test
// system, unattended, with the system looked at after each run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "booted_system.h"

namespace wddesk::test {
namespace {

namespace fs = std::filesystem;

// Shows with two separate processes that switches are read in lower case and that /LOC outlives
// its run. The first run creates SETS with one set; the second names no location, so a count of 2
// there means the stored path was read back.
TEST_F(BootedSystemTest, LowerCaseSwitchesAndALastingArchiveLocation) {
  ProgramResult run = RunWddesk({"/loc=c:\\sets", "/backup", "/noprompt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ArchiveSets("SETS"), 1u);

  // The next start, without /LOC, backs up into the same place.
  run = RunWddesk({"/BACKUP", "/NOPROMPT"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ArchiveSets("SETS"), 2u);
  // ARCHIVE is where a backup goes when no location was ever given, as later tests show. Its
  // absence rules out that the second run fell back to that default.
  EXPECT_FALSE(fs::exists(Host("ARCHIVE")));
  // The value is compared as raw bytes. A string in the profile keeps its closing zero, so the
  // expected text needs one added, and the path typed as c:\sets is stored in upper case.
  EXPECT_EQ(SettingsValue("Wendaro", "ImageBackupPath"), std::string("C:\\SETS") + '\0');
}

// The archive location comes from both sources and the revision limit from the response file
// alone. One run therefore shows that the command line overrides only what it names, and that the
// rest of the file is still stored.
TEST_F(BootedSystemTest, CommandLineWinsOverTheResponseFileWhoseOtherSettingsLast) {
  prefix.WriteHostFile("drives/C/RUN.RSP", "ArchiveLocation = C:\\FROMRSP\r\nMaxRevisionLevels = 5\r\n");
  const ProgramResult run = RunWddesk({"/RSP=C:\\RUN.RSP", "/LOC=C:\\FROMCMD", "/BACKUP", "/NOPROMPT"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ArchiveSets("FROMCMD"), 1u);
  EXPECT_FALSE(fs::exists(Host("FROMRSP")));
  EXPECT_EQ(SettingsValue("Wendaro", "ImageBackupPath"), std::string("C:\\FROMCMD") + '\0');
  // The number is stored as four bytes, lowest first, so 5 becomes 05 00 00 00. The length 4 must
  // be passed explicitly, because a string built from the bare literal would end at the first zero
  // and hold one byte.
  EXPECT_EQ(SettingsValue("Wendaro", "MaxGenerations"), std::string("\x05\0\0\0", 4));
}

// Each row lacks something its operation needs before it can begin: an archive set, the profiles
// or a resource file. The third row gives a user profile without a system profile, which counts
// the same as giving neither.
TEST_F(BootedSystemTest, UnattendedOperationsThatCannotStartEndWithOneAndSayWhy) {
  struct Case {
    std::vector<std::string> arguments;
    const char* logLine;
  } cases[] = {
      {{"/RESTORE", "/NOPROMPT"}, "Nothing in archive to restore!"},
      {{"/SWITCH", "/NOPROMPT"}, "Cannot reset workplace!!!. Either user profile or system profile not specified."},
      {{"/SWITCH", "/USR=C:\\OS2\\OS2.INI", "/NOPROMPT"},
       "Cannot reset workplace!!!. Either user profile or system profile not specified."},
      {{"/NEW", "/NOPROMPT"}, "User Resource file not found"},
  };
  // Taken once before the loop, so a row that changed the running profiles would also show up in
  // the rows after it.
  const auto before = RunningPair();
  for (const Case& c : cases) {
    // Two rows expect the same text, so a line left by the earlier one would satisfy the search
    // for the later one. Removing a log that does not exist yet is no error.
    fs::remove(Host("WD.LOG"));
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(kLogArgument);
    const ProgramResult run = RunWddesk(arguments);
    EXPECT_EQ(run.exitCode, 1) << c.logLine;
    // Compared whole instead of searched, so a second message or a repeated one fails the test
    // too.
    EXPECT_EQ(run.standardError, std::string("wddesk: ") + c.logLine + "\n");
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
    EXPECT_EQ(RunningPair(), before);
  }
}

TEST_F(BootedSystemTest, WithoutALogFileAnUnattendedRunWritesNothingAnywhere) {
  // /NOAUDIT follows the log switch and wins over it. The run must end with 1 because the archive
  // is still empty, and the runs below give neither switch, so they depend on the choice having
  // been stored.
  ASSERT_EQ(RunWddesk({kLogArgument, "/NOAUDIT", "/RESTORE", "/NOPROMPT"}).exitCode, 1);
  ProgramResult run = RunWddesk({"/BACKUP", "/NOPROMPT"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ArchiveSets("ARCHIVE"), 1u);
  run = RunWddesk({"/RESTORE", "/NOPROMPT"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_FALSE(fs::exists(Host("WD.LOG")));
  // "<missing>" is the helper's answer for a key that is not in the profile, so turning the log
  // off leaves no file name behind.
  EXPECT_EQ(SettingsValue("Wendaro", "LogFileSpec"), "<missing>");
}

TEST_F(BootedSystemTest, LogLinesCarryTheStationName) {
  // The name has to be in the running user profile before the program starts, as that is where the
  // next run picks it up. In the log line it stands in a field of its own, followed by an empty
  // one.
  ASSERT_EQ(RunOs2ctl({"ini", "set", "C:\\OS2\\OS2.INI", "Kessaly", "StationName", "ST01"}).exitCode, 0);
  EXPECT_EQ(RunWddesk({kLogArgument, "/RESTORE", "/NOPROMPT"}).exitCode, 1);
  EXPECT_NE(Log().find(",ST01,,Nothing in archive to restore!"), std::string::npos) << Log();
}

TEST_F(BootedSystemTest, RunsThatNeedWindowsSaySoAndDoNothing) {
  // Each text in said must appear in the output, while logo tells whether the version line may
  // appear at all. The rows without an operation differ only in /NOPROMPT, which is enough to
  // suppress that line.
  struct Case {
    std::vector<std::string> arguments;
    std::vector<const char*> said;
    bool logo;
  } cases[] = {
      {{}, {"main window"}, true},
      {{"/NOPROMPT"}, {"main window"}, false},  // without an operation /NOPROMPT is not unattended
      {{"/NOLOGO", "/BACKUP"}, {"Backing up workplace image to C:\\ARCHIVE Are you sure?"}, false},
      {{"/RESTORE", "/NOLOGO"}, {"Nothing in archive to restore!"}, false},
      {{"/SWITCH", "/NOLOGO"}, {"reset dialog"}, false},
  };
  for (const Case& c : cases) {
    const ProgramResult run = RunWddesk(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("windows are not built yet"), std::string::npos) << run.output;
    for (const char* text : c.said) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    // Compares two truth values, so a version line that should not be there fails just like one
    // that is absent.
    EXPECT_EQ(run.output.find("(Version 1.20 May 24 1996)") != std::string::npos, c.logo)
        << run.output;
  }
  // The row with /BACKUP got as far as its question and no further, so no set may have been
  // written.
  EXPECT_EQ(ArchiveSets("ARCHIVE"), 0u);
}

TEST_F(BootedSystemTest, UnattendedRestoreEntersTheWorkplaceUnderItsDesktopName) {
  // The set is taken from the workplace that is running, so the first restore finds the set's own
  // profile names in use and moves to the numbered ones: OS2.INI becomes OS20.INI.
  ASSERT_EQ(RunWddesk({"/BACKUP", "/NOPROMPT"}).exitCode, 0);
  ASSERT_EQ(RunWddesk({"/RESTORE", "/NOPROMPT"}).exitCode, 0);
  ASSERT_EQ(RunningPair().first, "C:\\OS2\\OS20.INI");
  // Restored again while the copy runs, the set goes back to its own names.
  ASSERT_EQ(RunWddesk({"/RESTORE", "/NOPROMPT"}).exitCode, 0);
  EXPECT_EQ(RunningPair(), std::make_pair(std::string("C:\\OS2\\OS2.INI"), std::string("C:\\OS2\\OS2SYS.INI")));
  // The key is the name of the desktop directory that was restored, so this second restore is
  // entered under Desktop while the first one stays under Desktop0. The switch below relies on
  // that older entry.
  EXPECT_EQ(SettingsValue("Desktops", "Desktop"), OnlineEntry("C:\\OS2\\OS2.INI", "C:\\OS2\\OS2SYS.INI", "C:\\Desktop"));

  // /DESKTOP finds it by its name in any case.
  ASSERT_EQ(RunWddesk({"/SWITCH", "/DESKTOP=desktop0", "/NOPROMPT"}).exitCode, 0);
  EXPECT_EQ(RunningPair().first, "C:\\OS2\\OS20.INI");
}

// Backup, restore, switch back and a new workplace, each a run of its own.
TEST_F(BootedSystemTest, ScenarioBackupRestoreSwitchBackNewWorkplace) {
  // In these pairs the user profile comes first and the system profile second, matching what
  // RunningPair returns.
  const std::pair<std::string, std::string> original{"C:\\OS2\\OS2.INI", "C:\\OS2\\OS2SYS.INI"};
  const std::pair<std::string, std::string> restored{"C:\\OS2\\OS20.INI", "C:\\OS2\\OS2SYS0.INI"};
  ASSERT_EQ(RunningPair(), original);

  ProgramResult run = RunWddesk({"/BACKUP", "/NOPROMPT"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ArchiveSets("ARCHIVE"), 1u);
  EXPECT_EQ(RunningPair(), original);
  // A backup only reads the workplace, so the startup file still has to name the original profile.
  // The line end belongs to the search text, so a longer path that merely starts the same does not
  // match.
  EXPECT_NE(ConfigSys().find("SET USER_INI=C:\\OS2\\OS2.INI\r\n"), std::string::npos);

  run = RunWddesk({"/RESTORE", "/NOPROMPT"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(RunningPair(), restored);
  EXPECT_NE(ConfigSys().find("SET USER_INI=C:\\OS2\\OS20.INI\r\n"), std::string::npos) << ConfigSys();
  EXPECT_NE(ConfigSys().find("SET SYSTEM_INI=C:\\OS2\\OS2SYS0.INI\r\n"), std::string::npos) << ConfigSys();
  EXPECT_TRUE(fs::is_directory(Host("Desktop")));
  EXPECT_TRUE(fs::is_directory(Host("Desktop0")));
  EXPECT_TRUE(fs::is_directory(Host("Desktop0/Templates")));
  EXPECT_EQ(SettingsValue("Desktops", "Desktop0"),
            OnlineEntry(restored.first, restored.second, "C:\\Desktop0"));

  // Both profiles are given by path, so this does not depend on an entry for the original desktop.
  // Switching away must leave the restored desktop and its entry intact.
  run = RunWddesk({"/SWITCH", "/USR=" + original.first, "/SYS=" + original.second, "/NOPROMPT"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(RunningPair(), original);
  EXPECT_NE(ConfigSys().find("SET USER_INI=C:\\OS2\\OS2.INI\r\n"), std::string::npos) << ConfigSys();
  EXPECT_NE(ConfigSys().find("SET SYSTEM_INI=C:\\OS2\\OS2SYS.INI\r\n"), std::string::npos) << ConfigSys();
  EXPECT_TRUE(fs::is_directory(Host("Desktop")));
  EXPECT_TRUE(fs::is_directory(Host("Desktop0")));
  EXPECT_EQ(SettingsValue("Desktops", "Desktop0"),
            OnlineEntry(restored.first, restored.second, "C:\\Desktop0"));

  run = RunWddesk({"/NEW", "/URC=C:\\OS2\\INI.RC", "/NOPROMPT"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Number 0 is taken by the restored workplace, so the new one gets the next free number
  // throughout: OS21.INI, OS2SYS1.INI and Desktop1.
  const std::pair<std::string, std::string> created{"C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI"};
  EXPECT_EQ(RunningPair(), created);
  EXPECT_NE(ConfigSys().find("SET USER_INI=C:\\OS2\\OS21.INI\r\n"), std::string::npos) << ConfigSys();
  EXPECT_NE(ConfigSys().find("SET SYSTEM_INI=C:\\OS2\\OS2SYS1.INI\r\n"), std::string::npos) << ConfigSys();
  for (const char* desktop : {"Desktop", "Desktop0", "Desktop1"}) EXPECT_TRUE(fs::is_directory(Host(desktop))) << desktop;
  // The new user profile knows where the settings are, so the next start finds them.
  const ProgramResult remembered = RunOs2ctl({"ini", "get", created.first, "Wendaro", "INIFile"});
  EXPECT_EQ(remembered.output, std::string("C:\\WENDARO.INI") + '\0');
  EXPECT_EQ(SettingsValue("Desktops", "Desktop0"),
            OnlineEntry(restored.first, restored.second, "C:\\Desktop0"));
}

}  // namespace
}  // namespace wddesk::test
