// Archive sets that are damaged, cut short or planted by another station,
// restored on a freshly booted machine: the restore refuses them before it
// changes anything, so nothing on the drive changes and the running
// workplace stays. Beside them: what the deletions of a restore, a clean-up
// and a removal may touch, and backups of a workplace that cannot be read.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backup_test_support.h"
#include "host_snapshot.h"
#include "dos/dos.h"
#include "dos/ealist.h"
#include "dos/provision.h"
#include "engine/archive_set_check.h"
#include "engine/archive_set_format.h"
#include "engine/archive_leftovers.h"
#include "engine/deletable_directories.h"
#include "engine/file_utilities.h"
#include "engine/image_backup.h"
#include "engine/image_restore.h"
#include "engine/object_handles.h"
#include "engine/online_workplaces.h"
#include "engine/progress.h"
#include "prf/prf.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"
#include "running_workplace.h"

namespace wddesk {
namespace {

namespace fs = std::filesystem;
using test::ReadOs2File;
using test::RunningDesktop;
using test::RunningPair;
using test::WriteOs2File;

constexpr char kArchive[] = "C:\\ARCHIVE";
constexpr char kSetFile[] = "C:\\ARCHIVE\\R0000000.CTL";

std::vector<std::string> LinesWithEnds(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    const size_t next = end == std::string::npos ? text.size() : end + 2;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

class PlantedSetTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    TheWorkplaceSettings() = WorkplaceSettings{};
    settings().SetArchiveLocation(kArchive);
    settings().SetMaxGenerations(9);
    SetProgressWindow(&window);
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    test::MakeOs2Dir(kArchive);
  }
  void TearDown() override {
    SetProgressWindow(nullptr);
    TheWorkplaceSettings() = WorkplaceSettings{};
  }

  static WorkplaceSettings& settings() { return TheWorkplaceSettings(); }

  void BackupRunningWorkplace() {
    const auto [user, system] = RunningPair();
    settings().SetDesktopDirectory(RunningDesktop());
    settings().SetUserProfile(user);
    settings().SetSystemProfile(system);
    settings().AppendAdditionalFile("C:\\CONFIG.SYS");
    ASSERT_EQ(BackupImage(settings(), 1), 0u);
    window.TakeAll();
    goodSet = ReadOs2File(kSetFile);
    ASSERT_FALSE(goodSet.empty());
  }

  // The data file a FILE record for `path` names in the good set.
  std::string DataFileOf(std::string_view path) {
    for (const std::string& line : test::SplitCrLfLines(goodSet)) {
      ControlRecord record;
      if (ParseControlLine(line, record) == kControlFile && record.path == path) return record.dataFile;
    }
    ADD_FAILURE() << "no record for " << path;
    return "";
  }

  void PutControlFile(const std::string& contents) {
    test::SetAttributes(kSetFile, FILE_NORMAL);
    WriteOs2File(kSetFile, contents);
  }

  // Restores the control file as it stands and expects a refusal that
  // leaves the machine as it was.
  void ExpectRefused(const std::string& what) {
    const auto runningBefore = RunningPair();
    const std::string desktopBefore = RunningDesktop();
    const auto before = test::TakeHostSnapshot(prefix.dir());
    settings().SetDesktopDirectory(std::nullopt);
    EXPECT_NE(RestoreImage(1, kSetFile), 0u) << what;
    test::ExpectSameHostTree(before, test::TakeHostSnapshot(prefix.dir()), what);
    EXPECT_EQ(RunningPair(), runningBefore) << what;
    EXPECT_EQ(RunningDesktop(), desktopBefore) << what;
    for (ProgressMessage& message : window.TakeAll())
      EXPECT_EQ(message.text.find("Completed Workplace Image Restore"), std::string::npos) << what;
  }

  std::string goodSet;
  ProgressQueue window;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(PlantedSetTest, ImplausibleHeaderPathsRefuseTheSet) {
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  const std::string desktop = "DESKTOP \"C:\\Desktop\"";
  const std::string user = "USERPROFILE \"C:\\OS2\\OS2.INI\"";
  const std::string system = "SYSTEMPROFILE \"C:\\OS2\\OS2SYS.INI\"";
  const std::string configSys = "CONFIGSYS \"C:\\CONFIG.SYS\"";
  const struct {
    std::string from, to;
  } cases[] = {
      {desktop, "DESKTOP \"C:\\\""},
      {desktop, "DESKTOP \"C:\""},
      {desktop, "DESKTOP \"C:\\OS2\""},
      {desktop, "DESKTOP \"C:\\OS2\\BOOK\""},
      {desktop, "DESKTOP \"C:\\ARCHIVE\""},
      {desktop, "DESKTOP \"C:\\Desktop\\..\""},
      {desktop, "DESKTOP \"Desktop\""},
      {desktop, "DESKTOP \"\""},
      {desktop, "DESKTOP \"C:\\*\""},
      {user, "USERPROFILE \"C:\\CONFIG.SYS\""},
      {user, "USERPROFILE \"C:\\OS2\\XCOPY.EXE\""},
      {user, "USERPROFILE \"C:\\OS2\\*.INI\""},
      {user, "USERPROFILE \"C:\\OS2\""},
      {user, "USERPROFILE \"C:\\OS2\\OS2SYS.INI\""},
      {system, "SYSTEMPROFILE \"C:\\\""},
      {configSys, "CONFIGSYS \"C:\\OS2\\OS2.INI\""},
      {desktop, desktop + "\r\n" + desktop},  // a header line twice
  };
  for (const auto& planted : cases) {
    PutControlFile(Replaced(goodSet, planted.from, planted.to));
    ExpectRefused(planted.to);
  }
}

TEST_F(PlantedSetTest, SetCutShortIsRefusedUntilBothProfilesAreIn) {
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  const std::vector<std::string> lines = LinesWithEnds(goodSet);
  const auto [user, system] = RunningPair();
  size_t profilesEnd = 0;  // lines up to and including the later profile record
  for (size_t i = 0; i < lines.size(); ++i) {
    ControlRecord record;
    if (ParseControlLine(lines[i], record) == kControlFile && (record.path == user || record.path == system))
      profilesEnd = i + 1;
  }
  ASSERT_GT(profilesEnd, 4u);
  std::string cut;
  for (size_t kept = 0; kept <= lines.size(); ++kept) {
    if (kept < profilesEnd) {
      PutControlFile(cut);
      ExpectRefused("cut after line " + std::to_string(kept));
    } else {
      // With both profiles in, what is left is a smaller set, not a damaged one.
      PutControlFile(cut);
      std::string what;
      EXPECT_EQ(CheckArchiveSetForRestore(settings(), kSetFile, what), 0u) << kept << " " << what;
    }
    // The same cut inside the next line.
    if (kept < lines.size()) {
      PutControlFile(cut + lines[kept].substr(0, lines[kept].size() / 2));
      ExpectRefused("cut inside line " + std::to_string(kept + 1));
      cut += lines[kept];
    }
  }
}

TEST_F(PlantedSetTest, ProfileDataMissingShortOrEmptyRefusesTheSet) {
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  const auto [user, system] = RunningPair();
  for (const std::string& profile : {user, system}) {
    const std::string dataFile = std::string(kArchive) + "\\" + DataFileOf(profile);
    const std::string whole = ReadOs2File(dataFile);
    test::SetAttributes(dataFile, FILE_NORMAL);
    const std::string damaged[] = {whole.substr(0, whole.size() / 2), whole.substr(0, 20), ""};
    for (const std::string& contents : damaged) {
      WriteOs2File(dataFile, contents);
      ExpectRefused(profile + " data of " + std::to_string(contents.size()) + " bytes");
    }
    ASSERT_EQ(DosDelete(dataFile), 0u);
    ExpectRefused(profile + " data missing");
    WriteOs2File(dataFile, whole);
  }
}

TEST_F(PlantedSetTest, PlantedRecordsRefuseTheSet) {
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  // Restored once, the set's own profiles are no longer the running ones.
  ASSERT_EQ(RestoreImage(1, kSetFile), 0u);
  ASSERT_EQ(RunningPair().first, "C:\\OS2\\OS20.INI");
  window.TakeAll();
  const std::string configData = DataFileOf("C:\\CONFIG.SYS");
  const std::string planted[] = {
      // over the running profiles, which are no members of the restored slot
      "FILE       20,     100,\"" + configData + "\",\"C:\\OS2\\OS20.INI\",       0 \r\n",
      "EA          0,     100,\"" + configData + "\",\"C:\\OS2\\OS2SYS0.INI\" \r\n",
      // out of the desktop tree by its parent
      "DIR        10,       0,\"C:\\Desktop\\..\\..\\OS2\" \r\n",
      "FILE       20,     100,\"" + configData + "\",\"C:\\Desktop\\..\\CONFIG.SYS\",       0 \r\n",
      // a data file outside the archive
      "FILE       20,     100,\"..\\OS2\\OS2.INI\",\"C:\\Desktop\\X\",       0 \r\n",
      // a header after the records
      "DESKTOP \"C:\\Desktop\" \r\n",
  };
  for (const std::string& line : planted) {
    PutControlFile(goodSet + line);
    ExpectRefused(line);
  }
}

TEST_F(PlantedSetTest, GoodSetStillRestores) {
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  ASSERT_EQ(RestoreImage(1, kSetFile), 0u);
  EXPECT_EQ(RunningDesktop(), "C:\\Desktop0");
}

// A slot a killed restore left half-filled is emptied and taken by the
// next restore; one a running restore is filling is left alone.
TEST_F(PlantedSetTest, SlotLeftByAKilledRestoreIsTakenAgain) {
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string self = ThisSetOwner();
  const std::string gone = self.substr(0, self.rfind(' ')) + " " + std::to_string(child);
  for (const std::string& desktop : {"C:\\Desktop0", "C:\\Desktop1"}) {
    test::MakeOs2Dir(desktop);
    WriteOs2File(desktop + "\\half.txt", "half restored");
  }
  test::SetEas("C:\\Desktop0", {os2::dos::Ea{0, "WENDARO.RESTORING", os2::dos::MakeAsciiEaValue(self)}});
  test::SetEas("C:\\Desktop1", {os2::dos::Ea{0, "WENDARO.RESTORING", os2::dos::MakeAsciiEaValue(gone)}});
  WriteOs2File("C:\\OS2\\OS21.INI", "half");

  ASSERT_EQ(RestoreImage(1, kSetFile), 0u);
  EXPECT_EQ(RunningDesktop(), "C:\\Desktop1");
  EXPECT_FALSE(test::Os2PathExists("C:\\Desktop1\\half.txt"));
  EXPECT_EQ(ReadOs2File("C:\\Desktop0\\half.txt"), "half restored");
  ULONG size = 0;
  ASSERT_EQ(SaveExtendedAttributes("C:\\Desktop1", "C:\\EAS.TMP", size), 0u);
  EXPECT_EQ(ReadOs2File("C:\\EAS.TMP").find("WENDARO.RESTORING"), std::string::npos) << "the mark is cleared";
}

// Only a workplace's desktop folder is ever deleted as a tree.
TEST_F(PlantedSetTest, OnlyDesktopFoldersMayBeDeleted) {
  const struct {
    const char* directory;
    bool deletable;
  } cases[] = {
      {"C:\\Desktop", true},   {"C:\\Desktop0", true},  {"C:\\desktopz", true}, {"D:\\WORK\\Desktop7", true},
      {"C:\\", false},         {"C:", false},           {"C:\\OS2", false},     {"C:\\OS2\\Desktop", false},
      {"C:\\ARCHIVE", false},  {"C:\\Desktop10", false}, {"C:\\Games", false},   {"C:\\Desktop\\..", false},
      {"C:\\Desk*", false},    {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckDesktopMayBeDeleted(c.directory) == NO_ERROR, c.deletable) << c.directory;
}

// An on-line entry planted in the settings profile names a drive root, the
// system directory and wildcards: its removal deletes nothing.
TEST_F(PlantedSetTest, RemovingAPlantedOnlineEntryDeletesNothing) {
  SetSettingsDirectory("C:\\");
  OpenSettingsProfile(1);
  const OnlineWorkplace planted[] = {
      {"C:\\*.*", "C:\\OS2\\*.*", "C:\\"},
      {"C:\\CONFIG.SYS", "C:\\OS2\\XCOPY.EXE", "C:\\OS2"},
  };
  for (const OnlineWorkplace& entry : planted) {
    ASSERT_TRUE(WriteOnlineWorkplace("Planted", entry));
    const auto before = test::TakeHostSnapshot(prefix.DriveDir('C'));
    EXPECT_NE(RemoveOnlineWorkplace(1, "Planted"), 0u);
    test::ExpectSameHostTree(before, test::TakeHostSnapshot(prefix.DriveDir('C')), entry.desktopDirectory);
  }
  CloseSettingsProfile();
}

// A running user profile that does not read whole gives no set at all, and
// the sets already there are not pruned.
TEST_F(PlantedSetTest, BackupOfADamagedProfileWritesNoSetAndPrunesNothing) {
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  settings().SetMaxGenerations(1);
  const std::vector<std::string> before = test::ListNames(kArchive);
  const auto [user, system] = RunningPair();
  for (const std::string& profile : {user, system}) {
    const std::string whole = ReadOs2File(profile);
    WriteOs2File(profile, whole.substr(0, std::min<size_t>(1500, whole.size() / 2)));
    EXPECT_EQ(BackupImage(settings(), 1), ERROR_INVALID_DATA) << profile;
    EXPECT_EQ(test::ListNames(kArchive), before) << profile;
    WriteOs2File(profile, whole);
  }
  // Nor does one whose desktop cannot be found.
  settings().SetDesktopDirectory("C:\\NoSuchDesktop");
  EXPECT_EQ(BackupImage(settings(), 1), ERROR_PATH_NOT_FOUND);
  settings().SetDesktopDirectory(std::nullopt);
  EXPECT_EQ(BackupImage(settings(), 1), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(test::ListNames(kArchive), before);
}

}  // namespace
}  // namespace wddesk
