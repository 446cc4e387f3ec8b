/*
 * Runs the archive store against a directory on the emulated drive C: numbering data files,
 * opening, writing and closing a set, finding sets by age, deleting and pruning them. The settings
 * object is the state these calls share: it carries the archive location, the next data file
 * number and the limit on generations, and while a set is open also the names of its control file
 * and restore script. The tests arrange files, call the store with these settings, and compare the
 * directory listing, the settings and the progress messages afterwards. A set has to be opened
 * before it is written, and closing or deleting it clears its names from the settings again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "backup_test_support.h"
#include "dos/dos.h"
#include "engine/archive_set_format.h"
#include "engine/archive_store.h"
#include "engine/progress.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"

namespace wddesk {
namespace {

using test::ListNames;
using test::Os2PathExists;
using test::ReadOs2File;
using test::WriteOs2File;

constexpr char kArchive[] = "C:\\ARCHIVE";

class ArchiveStoreTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    test::MakeOs2Dir(kArchive);
    settings.SetArchiveLocation(kArchive);
    SetProgressWindow(&window);
  }
  // SetUp handed out the address of a member, so it is withdrawn here, before the fixture and its
  // queue are destroyed.
  void TearDown() override { SetProgressWindow(nullptr); }

  std::string InArchive(std::string_view name) { return JoinPath(kArchive, name); }

  // Takes the waiting messages out of the queue, so a second call in the same test returns only
  // what was reported since the first.
  std::vector<std::string> Reported() {
    std::vector<std::string> texts;
    for (ProgressMessage& message : window.TakeAll()) texts.push_back(message.text);
    return texts;
  }

  // A finished set of the given number naming the given data files, its
  // control file last written at the given host time.
  void MakeSet(ULONG number, const std::vector<std::string>& dataFiles, std::time_t written) {
    std::string control = DesktopHeaderLine("C:\\Desktop");
    for (const std::string& name : dataFiles) {
      WriteOs2File(InArchive(name), "data of " + name);
      test::SetAttributes(InArchive(name), kDataFileAttributes);
      // The recorded size of 7 is not the length of the contents: "data of 00000001.DAT" has 20
      // characters. Finding, deleting and pruning sets does not depend on it here.
      control += FileRecord(0x20, 7, name, "C:\\Desktop\\" + name, 0);
    }
    WriteOs2File(InArchive(ControlFileName(number)), control);
    WriteOs2File(InArchive(RestoreScriptFileName(number)), ScriptFirstLine());
    // This comes after the writing, which would otherwise stamp the control file with the present
    // time and undo the chosen age.
    SetHostTime(ControlFileName(number), written);
  }

  // Sets the time on the host file directly, past the DOS calls. The file clock may count from
  // another starting point than time_t, so the time is carried over as a distance from now: a
  // value 1000 seconds before the present becomes the file clock's now minus 1000 seconds.
  void SetHostTime(const std::string& name, std::time_t written) {
    auto host = prefix.DriveDir('C') / "ARCHIVE" / name;
    auto when = std::filesystem::file_time_type::clock::now() +
                std::chrono::seconds(written - std::time(nullptr));
    std::filesystem::last_write_time(host, when);
  }

  WorkplaceSettings settings;
  ProgressQueue window;
};

TEST_F(ArchiveStoreTest, ScanRaisesTheNextNumberPastTheHighestDataFile) {
  WriteOs2File(InArchive("00000007.DAT"), "");
  WriteOs2File(InArchive("00000012.DAT"), "");
  // The highest file is hidden and read-only, so a scan that looked at ordinary files alone would
  // see 7 as the highest and go on with 8 instead of 13.
  test::SetAttributes(InArchive("00000012.DAT"), FILE_HIDDEN | FILE_READONLY);
  settings.SetNextDataFileNumber(3);
  ASSERT_EQ(ScanDataFiles(settings), 0u);
  EXPECT_EQ(settings.NextDataFileNumber(), 13);

  std::string path, name;
  ASSERT_EQ(AllocateDataFile(settings, path, name), 0u);
  EXPECT_EQ(name, "00000013.DAT");
  EXPECT_EQ(path, "C:\\ARCHIVE\\00000013.DAT");
  // Allocation has created the file already, empty, which reserves its name. A file not there
  // would read as "<missing>".
  EXPECT_EQ(ReadOs2File(path), "");

  // A higher number already held is kept.
  settings.SetNextDataFileNumber(40);
  ASSERT_EQ(ScanDataFiles(settings), 0u);
  EXPECT_EQ(settings.NextDataFileNumber(), 40);
}

TEST_F(ArchiveStoreTest, ScanOfAnEmptyLocationIsAnErrorAndChangesNothing) {
  settings.SetNextDataFileNumber(5);
  // A nonzero code is returned for a location that merely holds no data files yet, so a caller has
  // to expect it with a new archive.
  EXPECT_EQ(ScanDataFiles(settings), ERROR_NO_MORE_FILES);
  EXPECT_EQ(settings.NextDataFileNumber(), 5);
}

TEST_F(ArchiveStoreTest, AllocationWrapsAfterTheLastNumber) {
  settings.SetNextDataFileNumber(kMaxDataFileNumber);
  std::string path, name;
  ASSERT_EQ(AllocateDataFile(settings, path, name), 0u);
  EXPECT_EQ(name, "99999999.DAT");
  // The number after 99999999 would need nine digits and no longer fit the name, so counting
  // starts over at 0.
  ASSERT_EQ(AllocateDataFile(settings, path, name), 0u);
  EXPECT_EQ(name, "00000000.DAT");
}

TEST_F(ArchiveStoreTest, AllocationSkipsTakenNamesAndLogsOnlyWithALogFile) {
  WriteOs2File(InArchive("00000001.DAT"), "someone else's");
  settings.SetNextDataFileNumber(1);
  std::string path, name;
  ASSERT_EQ(AllocateDataFile(settings, path, name), 0u);
  EXPECT_EQ(name, "00000002.DAT");
  EXPECT_TRUE(Reported().empty());
  EXPECT_EQ(ReadOs2File(InArchive("00000001.DAT")), "someone else's");

  settings.SetLogFile("C:\\WDDESK.LOG");
  // Goes back to 1 on purpose: 1 is the foreign file and 2 the one allocated above, so two names
  // are refused before 3 is free.
  settings.SetNextDataFileNumber(1);
  ASSERT_EQ(AllocateDataFile(settings, path, name), 0u);
  EXPECT_EQ(name, "00000003.DAT");
  EXPECT_EQ(Reported(), (std::vector<std::string>{"Error 110 opening data file 00000001.DAT. Trying next\n",
                                                  "Error 110 opening data file 00000002.DAT. Trying next\n",
                                                  "Data file  00000003.DAT allocated\n"}));
  // Releasing undoes the allocation completely: the file is deleted and 3 is the next number
  // again, so an unused file leaves no gap.
  ReleaseDataFile(settings, path, name);
  EXPECT_EQ(settings.NextDataFileNumber(), 3);
  EXPECT_FALSE(Os2PathExists(path));
  EXPECT_EQ(Reported(), std::vector<std::string>{"File 00000003.DAT not used\n"});
}

TEST_F(ArchiveStoreTest, AllocationInAMissingLocationFailsAtOnce) {
  settings.SetArchiveLocation("C:\\GONE");
  std::string path, name;
  // A missing directory is not a taken name. Trying further numbers could not help, so the search
  // ends with the error and the next number stays as it was.
  EXPECT_EQ(AllocateDataFile(settings, path, name), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(settings.NextDataFileNumber(), 1);
}

TEST_F(ArchiveStoreTest, NewSetTakesTheLowestFreeNumberAndPublishesOnClose) {
  // Numbers 0 and 2 are taken, so the gap at 1 is filled instead of going on to 3. A set's number
  // therefore says nothing about its age.
  WriteOs2File(InArchive("R0000000.CTL"), "x");
  WriteOs2File(InArchive("R0000002.CTL"), "x");
  ASSERT_EQ(OpenArchiveSet(settings), 0u);
  EXPECT_EQ(settings.ControlFileName(), "C:\\ARCHIVE\\R0000001.CTL");
  EXPECT_EQ(settings.RestoreScriptName(), "C:\\ARCHIVE\\R0000001.CMD");
  // Open again: nothing happens.
  ASSERT_EQ(OpenArchiveSet(settings), 0u);
  EXPECT_EQ(settings.ControlFileName(), "C:\\ARCHIVE\\R0000001.CTL");

  ASSERT_EQ(WriteControlFile(settings, DesktopHeaderLine("C:\\Desktop")), 0u);
  ASSERT_EQ(WriteRestoreScript(settings, ScriptFirstLine()), 0u);
  // While written, the control file is empty: an unfinished set.
  EXPECT_EQ(ReadOs2File(InArchive("R0000001.CTL")), "");
  std::string found;
  // Generation 0 asks for the newest set. The open one was made last, but its control file is
  // still empty, so it has to be passed over. The two files placed at the start are about equally
  // old, so the test only rules out the open set and does not say which of them is found.
  settings.SetRevisionLevel(0);
  ASSERT_EQ(FindArchiveSetByGeneration(settings, found), 0u);
  EXPECT_NE(found, "C:\\ARCHIVE\\R0000001.CTL");

  ASSERT_EQ(CloseArchiveSet(settings), 0u);
  EXPECT_FALSE(settings.ControlFileName());
  EXPECT_FALSE(settings.RestoreScriptName());
  EXPECT_EQ(ReadOs2File(InArchive("R0000001.CTL")), DesktopHeaderLine("C:\\Desktop"));
  EXPECT_EQ(ReadOs2File(InArchive("R0000001.CMD")), ScriptFirstLine());
  EXPECT_FALSE(Os2PathExists(InArchive("R0000001.$CT")));
}

// A number any of whose files is there already (left over, or another
// station's set in the making) is undone and the next one taken.
TEST_F(ArchiveStoreTest, NumberWithAFileTakenAlreadyIsPassedOver) {
  for (const char* taken : {"R0000000.CMD", "R0000000.$CT", "R0000000.$OW"}) {
    WriteOs2File(InArchive(taken), "left over");
    ASSERT_EQ(OpenArchiveSet(settings), 0u) << taken;
    EXPECT_EQ(settings.ControlFileName(), InArchive("R0000001.CTL")) << taken;
    // Under number 0 only the file that was there before remains: what the failed attempt had
    // created is gone, and the foreign file is not touched.
    EXPECT_EQ(ListNames(kArchive, "R0000000.*"), std::vector<std::string>{taken});
    // Deleting the open set also clears it from the settings. Without that the next pass would
    // find a set still open, and OpenArchiveSet would do nothing.
    ASSERT_EQ(DeleteArchiveSet(settings, 0, InArchive("R0000001.CTL")), 0u);
    EXPECT_EQ(ListNames(kArchive), std::vector<std::string>{taken});
    ASSERT_EQ(DosDelete(InArchive(taken)), 0u);
    window.TakeAll();
  }
}

TEST_F(ArchiveStoreTest, GenerationsCountFromTheNewest) {
  // The numbers 4, 1 and 7 deliberately do not follow the ages, so an order by name would give
  // wrong answers.
  const std::time_t now = std::time(nullptr);
  MakeSet(4, {"00000001.DAT"}, now - 3000);  // oldest
  MakeSet(1, {"00000002.DAT"}, now - 1000);  // newest
  MakeSet(7, {"00000003.DAT"}, now - 2000);
  // Generation 5 reaches past the three sets and yields the oldest one instead of an error.
  struct Case {
    ULONG generation;
    const char* expected;
  } cases[] = {{0, "R0000001.CTL"}, {1, "R0000007.CTL"}, {2, "R0000004.CTL"}, {5, "R0000004.CTL"}};
  for (const Case& c : cases) {
    settings.SetRevisionLevel(c.generation);
    std::string found;
    ASSERT_EQ(FindArchiveSetByGeneration(settings, found), 0u);
    EXPECT_EQ(found, InArchive(c.expected)) << c.generation;
  }
  std::string oldest;
  EXPECT_EQ(CountArchiveSets(settings, oldest), 3u);
  EXPECT_EQ(oldest, InArchive("R0000004.CTL"));
}

TEST_F(ArchiveStoreTest, EmptyOrMissingLocationHasNoSet) {
  // Starts with text in it to show that the result is cleared. A return of 0 does not mean that a
  // set was found; the empty name is what tells.
  std::string found = "x";
  EXPECT_EQ(FindArchiveSetByGeneration(settings, found), 0u);
  EXPECT_EQ(found, "");
  std::string oldest = "x";
  EXPECT_EQ(CountArchiveSets(settings, oldest), 0u);
  EXPECT_EQ(oldest, "");
  settings.SetArchiveLocation("C:\\GONE");
  EXPECT_EQ(FindArchiveSetByGeneration(settings, found), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(found, "");
}

TEST_F(ArchiveStoreTest, DeletingASetRemovesItsReadOnlyDataFilesOnly) {
  const std::time_t now = std::time(nullptr);
  MakeSet(0, {"00000001.DAT", "00000002.DAT"}, now - 100);
  MakeSet(1, {"00000003.DAT"}, now);
  ASSERT_EQ(DeleteArchiveSet(settings, 0, InArchive("R0000000.CTL")), 0u);
  EXPECT_EQ(ListNames(kArchive), (std::vector<std::string>{"00000003.DAT", "R0000001.CMD", "R0000001.CTL"}));
  EXPECT_EQ(Reported(), (std::vector<std::string>{"Cleaning up backup directory...\n", "Cleanup completed\n"}));
  // A set that is not there gives 1 and not ERROR_FILE_NOT_FOUND, which is 2.
  EXPECT_EQ(DeleteArchiveSet(settings, 0, InArchive("R0000009.CTL")), 1u);
}

TEST_F(ArchiveStoreTest, DeletingTheOpenSetUsesItsWorkingFile) {
  ASSERT_EQ(OpenArchiveSet(settings), 0u);
  std::string path, name;
  ASSERT_EQ(AllocateDataFile(settings, path, name), 0u);
  test::SetAttributes(path, kDataFileAttributes);
  // The set is still open, so its .CTL file is empty and this record stands only in the working
  // file. Deletion has to read it there to find the data file.
  ASSERT_EQ(WriteControlFile(settings, FileRecord(0x20, 1, name, "C:\\x", 0)), 0u);
  // The name is in lower case, so it has to be matched with the open set without regard to case,
  // as file names are on OS/2.
  ASSERT_EQ(DeleteArchiveSet(settings, 0, "c:\\archive\\r0000000.ctl"), 0u);
  EXPECT_FALSE(settings.ControlFileName());
  EXPECT_FALSE(settings.RestoreScriptName());
  EXPECT_TRUE(ListNames(kArchive).empty());
}

TEST_F(ArchiveStoreTest, PruningDeletesTheOldestSetsBeyondTheLimit) {
  const std::time_t now = std::time(nullptr);
  MakeSet(0, {"00000001.DAT"}, now - 400);
  MakeSet(1, {"00000002.DAT"}, now - 300);
  MakeSet(2, {"00000003.DAT"}, now - 200);
  MakeSet(3, {"00000004.DAT"}, now - 100);
  // Four sets against a limit of 2: numbers 0 and 1, the oldest, are deleted with their data
  // files, and each deletion is reported once, hence the count of 2 below.
  settings.SetMaxGenerations(2);
  PruneArchiveSets(settings, 0);
  EXPECT_EQ(ListNames(kArchive), (std::vector<std::string>{"00000003.DAT", "00000004.DAT", "R0000002.CMD",
                                                           "R0000002.CTL", "R0000003.CMD", "R0000003.CTL"}));
  std::vector<std::string> reported = Reported();
  EXPECT_EQ(std::count(reported.begin(), reported.end(), "Maximum number of generations exceeded.\n"), 2);
}

TEST_F(ArchiveStoreTest, PruningWithALimitOfZeroKeepsTheNewestSet) {
  const std::time_t now = std::time(nullptr);
  MakeSet(0, {"00000001.DAT"}, now - 200);
  MakeSet(1, {"00000002.DAT"}, now - 100);
  settings.SetMaxGenerations(0);
  // A limit of 0 acts like a limit of 1, so pruning does not empty the archive.
  PruneArchiveSets(settings, 0);
  EXPECT_EQ(ListNames(kArchive), (std::vector<std::string>{"00000002.DAT", "R0000001.CMD", "R0000001.CTL"}));
}

TEST_F(ArchiveStoreTest, PruningStopsWhenASetCannotBeDeleted) {
  const std::time_t now = std::time(nullptr);
  MakeSet(0, {}, now - 400);
  MakeSet(1, {}, now - 300);
  // The oldest set cannot be deleted and therefore stays the oldest. Pruning that went on until
  // the limit was met would pick it again and again, so the first failure has to end it, and both
  // sets remain.
  test::SetAttributes(InArchive("R0000000.CTL"), FILE_READONLY);
  settings.SetMaxGenerations(1);
  PruneArchiveSets(settings, 0);  // must return
  std::string oldest;
  EXPECT_EQ(CountArchiveSets(settings, oldest), 2u);
}

}  // namespace
}  // namespace wddesk
