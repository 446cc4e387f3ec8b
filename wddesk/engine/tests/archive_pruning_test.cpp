// Pruning and the leftovers of killed runs in an archive location that
// several stations share: a set another station is writing is never
// touched, an unfinished set is never a generation, a kill at any moment
// of a backup or its pruning leaves only sets that are whole, and the next
// backup clears what the killed one left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup_test_support.h"
#include "engine/archive_leftovers.h"
#include "engine/archive_listing.h"
#include "engine/archive_set_format.h"
#include "engine/archive_store.h"
#include "engine/progress.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"
#include "test_processes.h"

namespace wddesk {
namespace {

using test::ListNames;
using test::ReadOs2File;
using test::WriteOs2File;

constexpr char kArchive[] = "C:\\ARCHIVE";

std::string InArchive(std::string_view name) { return std::string(kArchive) + "\\" + std::string(name); }

bool EndsWith(std::string_view name, std::string_view end) {
  return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
}

// A pid that ran on this host and does not any more.
pid_t DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class ArchivePruningTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    test::MakeOs2Dir(kArchive);
    settings.SetArchiveLocation(kArchive);
    SetProgressWindow(&window);
  }
  void TearDown() override { SetProgressWindow(nullptr); }

  void SetWritten(std::string_view name, std::time_t secondsAgo) {
    const auto host = prefix.DriveDir('C') / "ARCHIVE" / std::string(name);
    std::filesystem::last_write_time(host, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::seconds(secondsAgo));
  }

  void WriteDataFile(const std::string& name) {
    WriteOs2File(InArchive(name), "data of " + name);
    test::SetAttributes(InArchive(name), kDataFileAttributes);
  }

  // A finished set of `number` naming `dataFiles`, written `secondsAgo`.
  void MakeSet(ULONG number, const std::vector<std::string>& dataFiles, std::time_t secondsAgo) {
    std::string control = DesktopHeaderLine("C:\\Desktop");
    for (const std::string& name : dataFiles) {
      WriteDataFile(name);
      control += FileRecord(0x20, 7, name, "C:\\Desktop\\" + name, 0);
    }
    WriteOs2File(InArchive(ControlFileName(number)), control);
    WriteOs2File(InArchive(RestoreScriptFileName(number)), ScriptFirstLine());
    SetWritten(ControlFileName(number), secondsAgo);
  }

  // An unfinished set of `number` as a writer that is `owner` leaves it.
  void MakeUnfinishedSet(ULONG number, const std::string& owner, const std::vector<std::string>& dataFiles) {
    const std::string control = InArchive(ControlFileName(number));
    WriteOs2File(OwnerFilePath(control), owner + "\r\n");
    WriteOs2File(control, "");
    std::string working = DesktopHeaderLine("C:\\Desktop");
    for (const std::string& name : dataFiles) {
      WriteDataFile(name);
      working += FileRecord(0x20, 7, name, "C:\\Desktop\\" + name, 0);
    }
    WriteOs2File(WorkingControlFilePath(control), working);
    WriteOs2File(InArchive(RestoreScriptFileName(number)), ScriptFirstLine());
  }

  std::string HostOwner(pid_t pid) {
    const std::string self = ThisSetOwner();
    return self.substr(0, self.rfind(' ')) + " " + std::to_string(pid);
  }

  WorkplaceSettings settings;
  ProgressQueue window;
};

TEST_F(ArchivePruningTest, SetsBeingWrittenAreNeitherCountedNorTouched) {
  MakeSet(0, {"00000001.DAT"}, 300);
  MakeSet(1, {"00000002.DAT"}, 200);
  MakeSet(2, {"00000003.DAT"}, 100);
  // Another station's set in the making, and a placeholder of an hour ago.
  MakeUnfinishedSet(3, "otherstation 1", {"00000010.DAT"});
  WriteOs2File(InArchive("R0000004.CTL"), "");
  SetWritten("R0000004.CTL", 3600);
  std::string oldest;
  EXPECT_EQ(CountArchiveSets(settings, oldest), 3u);
  EXPECT_EQ(oldest, InArchive("R0000000.CTL"));

  settings.SetMaxGenerations(1);
  PruneArchiveSets(settings, 0);
  EXPECT_EQ(ListNames(kArchive), (std::vector<std::string>{"00000003.DAT", "00000010.DAT", "R0000002.CMD",
                                                           "R0000002.CTL", "R0000003.$CT", "R0000003.$OW",
                                                           "R0000003.CMD", "R0000003.CTL", "R0000004.CTL"}));
}

// A backup prunes from the listing it began with: the sets it counts are
// those listed and those begun since (its own among them), and it clears
// data files no set names only when no other station was at work since.
TEST_F(ArchivePruningTest, PruningFromTheBackupsOwnListing) {
  struct Case {
    const char* what;
    std::vector<ULONG> setsSince;  // the backup's own first
    std::vector<std::string> expected;
  } cases[] = {
      {"alone", {2}, {"00000002.DAT", "00000012.DAT", "R0000001.CMD", "R0000001.CTL", "R0000002.CMD", "R0000002.CTL"}},
      {"another station published a set meanwhile",
       {2, 3},
       {"00000009.DAT", "00000012.DAT", "00000013.DAT", "R0000002.CMD", "R0000002.CTL", "R0000003.CMD",
        "R0000003.CTL"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(prefix.DriveDir('C') / "ARCHIVE");
    test::MakeOs2Dir(kArchive);
    MakeSet(0, {"00000001.DAT"}, 300);
    MakeSet(1, {"00000002.DAT"}, 200);
    WriteDataFile("00000009.DAT");  // named by no set
    ArchiveListing listing;
    ASSERT_EQ(ScanDataFiles(settings, listing), 0u);
    for (ULONG number : c.setsSince) MakeSet(number, {"000000" + std::to_string(10 + number) + ".DAT"}, 0);

    settings.SetMaxGenerations(2);
    PruneArchiveSets(settings, 0, listing);
    EXPECT_EQ(ListNames(kArchive), c.expected) << c.what;
  }
}

TEST_F(ArchivePruningTest, NextBackupClearsWhatThisStationsKilledRunsLeft) {
  MakeSet(0, {"00000001.DAT"}, 100);
  // Killed while writing, while publishing, and at older writers' steps.
  MakeUnfinishedSet(1, HostOwner(DeadPid()), {"00000002.DAT"});
  MakeSet(2, {"00000003.DAT"}, 50);
  WriteOs2File(InArchive("R0000002.$OW"), HostOwner(DeadPid()) + "\r\n");
  WriteOs2File(InArchive("R0000003.CTL"), "");
  SetWritten("R0000003.CTL", 2 * 24 * 3600);
  WriteOs2File(InArchive("R0000005.CMD"), ScriptFirstLine());
  SetWritten("R0000005.CMD", 2 * 24 * 3600);
  WriteDataFile("00000009.DAT");  // named by no set: a killed pruning's
  // An owner file its writer was killed before it could fill in, and one
  // being filled in right now.
  WriteOs2File(InArchive("R0000007.$OW"), "");
  SetWritten("R0000007.$OW", 120);
  WriteOs2File(InArchive("R0000008.$OW"), "");
  // This process's own set in the making is not a leftover.
  MakeUnfinishedSet(6, ThisSetOwner(), {"00000011.DAT"});

  settings.SetMaxGenerations(9);
  PruneArchiveSets(settings, 0);
  EXPECT_EQ(ListNames(kArchive),
            (std::vector<std::string>{"00000001.DAT", "00000003.DAT", "00000009.DAT", "00000011.DAT", "R0000000.CMD",
                                      "R0000000.CTL", "R0000002.CMD", "R0000002.CTL", "R0000006.$CT", "R0000006.$OW",
                                      "R0000006.CMD", "R0000006.CTL", "R0000008.$OW"}));
  // Once no set is being written, the unnamed data file goes too.
  ASSERT_EQ(DeleteSetFiles(InArchive("R0000006.CTL"), SetClaim::Held), 0u);
  ASSERT_EQ(DosDelete(InArchive("R0000008.$OW")), 0u);
  PruneArchiveSets(settings, 0);
  EXPECT_EQ(ListNames(kArchive), (std::vector<std::string>{"00000001.DAT", "00000003.DAT", "R0000000.CMD",
                                                           "R0000000.CTL", "R0000002.CMD", "R0000002.CTL"}));
}

// A run clearing a gone writer's set first makes the claim its own, so that
// no other run clears the number at the same time (and then, too late, a
// set a new writer has begun in it). A control file that cannot be deleted
// stops the clearing half-way and shows whose the claim is then.
TEST_F(ArchivePruningTest, GoneWritersClaimIsTakenOverBeforeItsSetIsCleared) {
  MakeUnfinishedSet(1, HostOwner(DeadPid()), {"00000002.DAT"});
  test::SetAttributes(InArchive("R0000001.CTL"), FILE_READONLY);
  settings.SetMaxGenerations(9);
  PruneArchiveSets(settings, 0);
  EXPECT_EQ(ReadSetOwner(InArchive("R0000001.$OW")), ThisSetOwner());
  EXPECT_EQ(ReadOs2File(InArchive("00000002.DAT")), "data of 00000002.DAT");
}

TEST_F(ArchivePruningTest, SetThatCannotBeDeletedKeepsItsDataAndEndsThePruning) {
  MakeSet(0, {"00000001.DAT"}, 300);
  MakeSet(1, {"00000002.DAT"}, 200);
  test::SetAttributes(InArchive("R0000000.CTL"), FILE_READONLY);
  settings.SetMaxGenerations(1);
  PruneArchiveSets(settings, 0);
  EXPECT_EQ(ListNames(kArchive), (std::vector<std::string>{"00000001.DAT", "00000002.DAT", "R0000000.CMD",
                                                           "R0000000.CTL", "R0000001.CMD", "R0000001.CTL"}));
  // Another run deleting a set holds its claim: this one leaves it alone.
  test::SetAttributes(InArchive("R0000000.CTL"), FILE_NORMAL);
  WriteOs2File(InArchive("R0000000.$OW"), "otherstation 1\r\n");
  EXPECT_EQ(DeleteSetFiles(InArchive("R0000000.CTL"), SetClaim::Take), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadOs2File(InArchive("00000001.DAT")), "data of 00000001.DAT");
}

// --- Processes that are killed and that share the location -------------------------

class KilledBackupTest : public ArchivePruningTest {
 protected:
  static constexpr int kFiles = 25;

  void MakeDesktop(const std::string& desktop) {
    test::MakeOs2Dir(desktop);
    for (int f = 0; f < kFiles; ++f)
      WriteOs2File(desktop + "\\F" + std::to_string(f), desktop + " file " + std::to_string(f) + std::string(f * 40, 'x'));
  }

  static pid_t StartBackups(const std::string& desktop, int count, int generations) {
    return os2::test::SpawnProcess(
        {WDDESK_BACKUP_RUNNER, desktop, std::to_string(count), std::to_string(generations)});
  }

  // Kills a run of endless backups of `desktop` after a random moment.
  void KillAtRandom(const std::string& desktop, std::mt19937& random) {
    const pid_t child = StartBackups(desktop, 0, 2);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<>(5, 60)(random)));
    kill(child, SIGKILL);
    os2::test::WaitForProcess(child);
  }

  // The next run comes later: what the killed ones left is a while old.
  void LetTimePass() {
    for (const auto& entry : std::filesystem::directory_iterator(prefix.DriveDir('C') / "ARCHIVE"))
      std::filesystem::last_write_time(entry.path(), std::filesystem::last_write_time(entry.path()) -
                                                         std::chrono::minutes(2));
  }

  // Every set is whole (its data files hold what its files held) and
  // nothing else is in the location. The number of sets.
  size_t ExpectOnlyWholeSets() {
    std::set<std::string> named;
    size_t sets = 0;
    const std::vector<std::string> names = ListNames(kArchive);
    for (const std::string& name : names) {
      if (!EndsWith(name, ".CTL")) continue;
      ++sets;
      const std::string control = ReadOs2File(InArchive(name));
      EXPECT_FALSE(control.empty()) << name << " is unfinished";
      int files = 0;
      for (const std::string& line : test::SplitCrLfLines(control)) {
        ControlRecord record;
        if (ParseControlLine(line, record) != kControlFile) continue;
        ++files;
        named.insert(record.dataFile);
        EXPECT_EQ(ReadOs2File(InArchive(record.dataFile)), ReadOs2File(record.path)) << name << " " << record.path;
      }
      EXPECT_EQ(files, kFiles) << name;
    }
    for (const std::string& name : names) {
      if (EndsWith(name, ".DAT")) {
        EXPECT_TRUE(named.count(name)) << name << " is named by no set";
      } else if (EndsWith(name, ".CMD")) {
        EXPECT_TRUE(std::count(names.begin(), names.end(), name.substr(0, 8) + ".CTL")) << name;
      } else if (!EndsWith(name, ".CTL")) {
        ADD_FAILURE() << name << " is left over";
      }
    }
    return sets;
  }
};

TEST_F(KilledBackupTest, KillsDuringBackupsAndPruningLeaveOnlyWholeSets) {
  MakeDesktop("C:\\ONE");
  std::mt19937 random(17);
  for (int trial = 0; trial < 15; ++trial) ASSERT_NO_FATAL_FAILURE(KillAtRandom("C:\\ONE", random));
  // The next backups of this station clear what the killed ones left.
  LetTimePass();
  EXPECT_EQ(os2::test::WaitForProcess(StartBackups("C:\\ONE", 2, 2)), 0);
  EXPECT_EQ(ExpectOnlyWholeSets(), 2u);
}

TEST_F(KilledBackupTest, TwoStationsPruningAtOnceNeverFailEachOther) {
  MakeDesktop("C:\\ONE");
  MakeDesktop("C:\\TWO");
  const pid_t first = StartBackups("C:\\ONE", 12, 3);
  const pid_t second = StartBackups("C:\\TWO", 12, 3);
  // Meanwhile a third keeps being killed in the middle of its work.
  MakeDesktop("C:\\THREE");
  std::mt19937 random(4);
  for (int trial = 0; trial < 6; ++trial) ASSERT_NO_FATAL_FAILURE(KillAtRandom("C:\\THREE", random));
  EXPECT_EQ(os2::test::WaitForProcess(first), 0);
  EXPECT_EQ(os2::test::WaitForProcess(second), 0);
  LetTimePass();
  EXPECT_EQ(os2::test::WaitForProcess(StartBackups("C:\\ONE", 1, 3)), 0);
  const size_t sets = ExpectOnlyWholeSets();
  EXPECT_EQ(sets, 3u);
}

}  // namespace
}  // namespace wddesk
