// What an unattended run comes to, as a user on a terminal sees it: exit
// code 0 only when the operation did all it was asked, 2 when it ran but
// failed or left items out, every such reason on stderr (log or no log);
// and a restore onto a drive it cannot write, which must leave the running
// workplace as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "booted_system.h"
#include "dos/prefix.h"

namespace wddesk::test {
namespace {

namespace fs = std::filesystem;

// Bytes of the regular files below a host folder, as the drive's capacity
// counts them.
std::uintmax_t UsedBytes(const fs::path& top) {
  std::uintmax_t used = 0;
  for (const auto& entry : fs::recursive_directory_iterator(top))
    if (entry.is_regular_file()) used += entry.file_size();
  return used;
}

// Binary mode keeps CR LF pairs and other bytes as they are, which matters because one test writes
// the text back to restore the file. A file that cannot be opened gives an empty string.
std::string HostFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. With "ab" to "abb", "abab" becomes "abbabb" and the loop ends. The pattern
  // must not be empty, since that would match at every position.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Adds a second drive, so that an archive can sit on D: while C: is made to fail, or the other way
// round.
class UnattendedOutcomeTest : public BootedSystemTest {
 protected:
  void SetUp() override {
    BootedSystemTest::SetUp();
    prefix.AddDrive('D');
  }

  // Changes one drive's settings in the stored system configuration, which the processes started
  // afterwards work with. The change stays until it is taken back; a capacity of 0 lifts the
  // limit.
  void SetDriveFault(char letter, const std::function<void(os2::dos::DriveConfig&)>& fault) {
    prefix.Configure([&](os2::dos::SystemConfig& config) { fault(config.drives[letter]); });
  }

  // The running workplace and what a restore must not have touched.
  struct Snapshot {
    // The defaulted comparison covers each member, so a field added here is checked wherever two
    // snapshots are compared.
    std::pair<std::string, std::string> running;
    std::string configSys;
    std::string onlineEntries;  // those a restore of the set would add
    bool operator==(const Snapshot&) const = default;
  };
  // Desktop and Desktop0 are the names a restore of this set can enter. An absent entry reads as
  // "<missing>", so an entry that appears changes the joined text just as an altered one does.
  Snapshot Take() const {
    return {RunningPair(), ConfigSys(), SettingsValue("Desktops", "Desktop") + SettingsValue("Desktops", "Desktop0")};
  }
};

TEST_F(UnattendedOutcomeTest, OperationsThatRanButFailedEndWithTwoAndSayWhyOnStderr) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    // Left empty where the arguments alone bring about the failure. What it sets up is not undone
    // between rows.
    std::function<void()> arrange;
    const char* said;  // a line of stderr
  } cases[] = {
      {"switch to profiles that are not there",
       {"/SWITCH", "/USR=C:\\NONE.INI", "/SYS=C:\\NONESYS.INI", "/NOPROMPT"},
       {},
       "wddesk: Profile C:\\NONE.INI cannot be used (error 2)\n"},
      {"switch to profiles on a drive that is not there",
       {"/SWITCH", "/USR=Q:\\OS2.INI", "/SYS=Q:\\OS2SYS.INI", "/NOPROMPT"},
       {},
       "wddesk: Profile Q:\\OS2.INI cannot be used (error 15)\n"},
      {"switch whose system profile is no profile",
       {"/SWITCH", "/USR=C:\\OS2\\OS2.INI", "/SYS=C:\\CONFIG.SYS", "/NOPROMPT"},
       {},
       "wddesk: Workplace Reset failed (error 0x1302)\n"},
      {"new workplace whose user profile is not valid",
       {"/NEW", "/URC=C:\\AUTOEXEC.BAT", "/NOPROMPT"},
       {},
       "wddesk: Invalid User Profile\n"},
      {"backup onto a full drive",
       {"/BACKUP", "/LOC=D:\\SETS", "/NOPROMPT"},
       [&] { SetDriveFault('D', [](os2::dos::DriveConfig& d) { d.capacity = 1; }); },
       "wddesk: Disk Full Error Occurred\n"},
      {"backup onto a write-protected drive",
       {"/BACKUP", "/LOC=D:\\SETS", "/NOPROMPT"},
       [&] {
         // The folder has to be made before the drive is protected. The capacity is reset because
         // the row before left D: with a single byte, and the run would otherwise meet two faults
         // instead of the one under test.
         fs::create_directories(prefix.DriveDir('D') / "SETS");
         SetDriveFault('D', [](os2::dos::DriveConfig& d) {
           d.capacity = 0;
           d.writeProtected = true;
         });
       },
       "wddesk: Program Error 19 occurred\n"},
  };
  for (const Case& c : cases) {
    // Calling an empty std::function throws, so rows without preparation are skipped here.
    if (c.arrange) c.arrange();
    const auto before = RunningPair();
    const std::string configSys = ConfigSys();
    const ProgramResult run = RunWddesk(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.what << "\n" << run.output;
    // Searched, not compared whole, because a failing operation may report more than one line.
    // Standard output, in contrast, must stay empty.
    EXPECT_NE(run.standardError.find(c.said), std::string::npos) << c.what << "\n" << run.standardError;
    EXPECT_EQ(run.standardOutput, "") << c.what;
    EXPECT_EQ(RunningPair(), before) << c.what;
    EXPECT_EQ(ConfigSys(), configSys) << c.what;
  }
  // The helper takes a path below the folder of drive C, so this steps over to its neighbour D.
  // Neither failed backup may have left something that counts as a set.
  EXPECT_EQ(ArchiveSets("../D/SETS"), 0u);
}

// The user profile is valid and only the system profile is not, so the switch gets under way and
// then fails. The log must hold the failure and must not also claim completion.
TEST_F(UnattendedOutcomeTest, AFailedSwitchIsNotReportedAsCompletedInTheLog) {
  const ProgramResult run =
      RunWddesk({"/SWITCH", "/USR=C:\\OS2\\OS2.INI", "/SYS=C:\\CONFIG.SYS", kLogArgument, "/NOPROMPT"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.standardError, "wddesk: Workplace Reset failed (error 0x1302)\n");
  EXPECT_NE(Log().find("Workplace Reset failed"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("Completed Workplace Reset"), std::string::npos) << Log();
}

TEST_F(UnattendedOutcomeTest, ARestoreThatLeftItemsOutEndsWithTwoButHappened) {
  prefix.WriteHostFile("drives/C/Desktop/Notes.txt", "notes");
  ASSERT_EQ(RunWddesk({"/BACKUP", "/NOPROMPT"}).exitCode, 0);
  // The data file of the desktop's file lost: its item is reported and
  // skipped, the rest restored.
  const std::string control = HostFileText(Host("ARCHIVE/R0000000.CTL"));
  // The leading line break makes sure that a record at the start of a line is found, not the same
  // word inside a path or name.
  const size_t file = control.find("\nFILE ");
  ASSERT_NE(file, std::string::npos);
  // The data file is the first quoted text of the record. With the opening quote at 10 and the
  // closing one at 18, name is 11 and the length is 18 - 11 = 7, so neither quote is included.
  const size_t name = control.find('"', file) + 1;
  const std::string dataFile = control.substr(name, control.find('"', name) - name);
  fs::remove(Host("ARCHIVE/" + dataFile));

  const ProgramResult run = RunWddesk({"/RESTORE", "/NOPROMPT"});
  // Exit code 2 covers both outright failures and left-out items. The checks below separate them:
  // an unattended restore is entered in the on-line list only if it counted no failure, so the
  // entry proves the lost file was merely skipped.
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(run.standardError, "wddesk: Error 2 occurred on line 3302\n");
  EXPECT_EQ(RunningPair().first, "C:\\OS2\\OS20.INI");
  EXPECT_NE(SettingsValue("Desktops", "Desktop0"), "<missing>");
}

TEST_F(UnattendedOutcomeTest, ARestoreOntoADriveItCannotWriteStopsAndChangesNothingThatRuns) {
  // The archive lies on D:, so the set stays readable while C: is full or protected.
  ASSERT_EQ(RunWddesk({"/BACKUP", "/LOC=D:\\SETS", "/NOPROMPT"}).exitCode, 0);
  const fs::path control = prefix.DriveDir('D') / "SETS" / "R0000000.CTL";
  const std::string saved = HostFileText(control);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> undo;
    const char* said;
  } cases[] = {
      {"full drive",
       [&] { SetDriveFault('C', [&](os2::dos::DriveConfig& d) { d.capacity = UsedBytes(Host("")) + 1; }); },
       [&] { SetDriveFault('C', [](os2::dos::DriveConfig& d) { d.capacity = 0; }); },
       "wddesk: Disk Full Error Occurred\n"},
      {"write-protected drive",
       [&] { SetDriveFault('C', [](os2::dos::DriveConfig& d) { d.writeProtected = true; }); },
       [&] { SetDriveFault('C', [](os2::dos::DriveConfig& d) { d.writeProtected = false; }); },
       "wddesk: Program Error 19 occurred\n"},
      {"set of a workplace on a drive that is gone",
       [&] {
         std::string moved = saved;
         // The pattern includes the opening quote, so only quoted paths that begin on C: are
         // moved: "C:\OS2 turns into "E:\OS2. The machine has no such drive, hence the error 15
         // expected below.
         ReplaceAll(moved, "\"C:\\", "\"E:\\");
         std::ofstream(control, std::ios::binary | std::ios::trunc) << moved;
       },
       [&] { std::ofstream(control, std::ios::binary | std::ios::trunc) << saved; },
       "wddesk: Program Error 15 occurred\n"},
  };
  for (const Case& c : cases) {
    // Taken before the fault is arranged, so it describes the healthy system.
    const Snapshot before = Take();
    c.arrange();
    const ProgramResult run = RunWddesk({"/RESTORE", kLogArgument, "/NOPROMPT"});
    // Undone right after the run and before anything is examined, so the checks and the next row
    // work on a healthy drive and an intact control file.
    c.undo();
    EXPECT_EQ(run.exitCode, 2) << c.what << "\n" << run.output;
    EXPECT_NE(run.standardError.find(c.said), std::string::npos) << c.what << "\n" << run.standardError;
    EXPECT_EQ(Take(), before) << c.what;
    // The numbered names are those a successful restore would have used. None of them may remain,
    // or the next restore would have to pick other names.
    EXPECT_FALSE(fs::exists(Host("Desktop0"))) << c.what;
    EXPECT_FALSE(fs::exists(Host("OS2/OS20.INI"))) << c.what;
    EXPECT_FALSE(fs::exists(Host("OS2/OS2SYS0.INI"))) << c.what;
    EXPECT_EQ(Log().find("Restarting the workplace shell"), std::string::npos) << c.what << "\n" << Log();
    fs::remove(Host("WD.LOG"));
  }
  // With the drive whole again the same set restores.
  EXPECT_EQ(RunWddesk({"/RESTORE", "/NOPROMPT"}).exitCode, 0);
  EXPECT_EQ(RunningPair().first, "C:\\OS2\\OS20.INI");
}

// Room for the restored items but not for the application the restore
// then copies into the new user profile: the restore stops there, before
// the shell is reset, and takes the new workplace away again.
TEST_F(UnattendedOutcomeTest, ARestoreWhoseProfileUpdatesDoNotFitStopsBeforeTheShellIsReset) {
  // Must come before the bulky entries are written. The set then lacks them, and its items fit
  // into the space allowed below.
  ASSERT_EQ(RunWddesk({"/BACKUP", "/LOC=D:\\SETS", "/NOPROMPT"}).exitCode, 0);
  const std::string bulk(60000, 'x');
  for (const char* key : {"a", "b", "c"})
    ASSERT_EQ(RunOs2ctl({"ini", "set", "C:\\OS2\\OS2.INI", "Bulky", key, bulk}).exitCode, 0);
  prefix.WriteHostFile("drives/D/COPY.RSP", "CopyUserApplication = Bulky\n");
  const Snapshot before = Take();
  // The space equals the archive's size plus 30000 bytes, which is enough for the restored items.
  // The three values hold 3 x 60000 = 180000 bytes, so copying them cannot fit.
  const std::uintmax_t room = UsedBytes(prefix.DriveDir('D') / "SETS") + 30000;
  SetDriveFault('C', [&](os2::dos::DriveConfig& d) { d.capacity = UsedBytes(Host("")) + room; });

  // The response file and the log are both on D:, so the log can still be written when C: runs
  // full and can show how far the restore came.
  const ProgramResult run = RunWddesk({"/RESTORE", "/RSP=D:\\COPY.RSP", "/LOG=D:\\WD.LOG", "/NOPROMPT"});
  SetDriveFault('C', [](os2::dos::DriveConfig& d) { d.capacity = 0; });
  const std::string log = prefix.ReadHostFile("drives/D/WD.LOG");
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.standardError.find("wddesk: Disk Full Error Occurred\n"), std::string::npos) << run.standardError;
  // Proves that the restore got past its items and reached the copying, so the full drive was met
  // at the intended step.
  EXPECT_NE(log.find("Copying User Applications"), std::string::npos) << log;
  EXPECT_EQ(log.find("Restarting the workplace shell"), std::string::npos) << log;
  EXPECT_EQ(Take(), before);
  EXPECT_FALSE(fs::exists(Host("Desktop0")));
  EXPECT_FALSE(fs::exists(Host("OS2/OS20.INI")));
  EXPECT_FALSE(fs::exists(Host("OS2/OS2SYS0.INI")));
}

// A machine started from D: without a drive C.
class BootDriveDTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    prefix.Configure([&](os2::dos::SystemConfig& config) {
      os2::dos::DriveConfig drive;
      drive.hostDir = prefix.dir() / "drives" / "D";
      fs::create_directories(drive.hostDir);
      // Removes the default drives, C: among them, so a path that wrongly assumes C: fails here.
      // Provisioning comes after this and installs onto the boot drive configured below.
      config.drives.clear();
      config.drives['D'] = drive;
      config.bootDrive = 'D';
    });
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
  }
};

TEST_F(BootDriveDTest, BacksUpAndRestoresWithoutArguments) {
  ProgramResult run = RunWddesk({"/BACKUP", "/NOPROMPT"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(fs::exists(prefix.dir() / "drives/D/ARCHIVE/R0000000.CTL"));
  // No location was given, so the default has to follow the boot drive. Both the settings profile
  // and the archive path stored in it must therefore be on D:.
  const ProgramResult location = RunOs2ctl({"ini", "get", "D:\\WENDARO.INI", "Wendaro", "ImageBackupPath"});
  EXPECT_EQ(location.output, std::string("D:\\ARCHIVE") + '\0');

  run = RunWddesk({"/RESTORE", "/NOPROMPT"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(os2::dos::CurrentSystemState().userProfile, "D:\\OS2\\OS20.INI");
  EXPECT_TRUE(fs::is_directory(prefix.dir() / "drives/D/Desktop0"));
}

}  // namespace
}  // namespace wddesk::test
