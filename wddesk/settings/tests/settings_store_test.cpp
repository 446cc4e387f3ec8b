/*
 * Checks the settings profile, the record loaded from it and the on-line list against drives kept
 * in host directories. The fixture opens an anchor block and closes the profile after each test,
 * because the profile state is shared by the whole process. Tests that need stored values first
 * call OpenFreshSettings, which the on-line fixture does in its SetUp. Results are read back
 * through the public readers, as raw bytes of an entry, or from the file after closing. The plain
 * TEST cases work on a record in memory and open no profile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "dos/dos.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "test_running_profiles.h"

namespace wddesk {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;
using os2::test::ScopedVariable;

// The raw bytes of an entry, none when it is missing.
std::optional<std::string> RawEntry(HINI hini, const char* app, const char* key) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, app, key, &size)) return std::nullopt;
  // The bytes are kept with their zero bytes, so a test can check terminators. An entry of size 0
  // gives an empty text, which differs from a missing entry.
  std::string bytes(size, '\0');
  ULONG length = size;
  if (size > 0 && !PrfQueryProfileData(hini, app, key, bytes.data(), &length)) return std::nullopt;
  bytes.resize(length);
  return bytes;
}

std::optional<std::string> RememberedPath() { return RawEntry(HINI_USERPROFILE, "Wendaro", "INIFile"); }

std::string Located() {
  char path[kSettingsPathSize] = {};
  ULONG length = LocateSettingsProfile(sizeof path, path);
  // Holds for paths that fit the buffer; a cut path would return a length larger than the copy.
  EXPECT_EQ(length, std::strlen(path) + 1);
  return path;
}

class SettingsStoreTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    hab = WinInitialize(0);
  }
  void TearDown() override {
    // The profile is closed while its anchor block still exists. Left open, it would carry over
    // into the next test through the shared state.
    CloseSettingsProfile();
    WinTerminate(hab);
  }

  void MakeDirectory(std::string relativeToC) {
    // Tests write directories with backslashes, while the host path below needs forward slashes.
    std::replace(relativeToC.begin(), relativeToC.end(), '\\', '/');
    fs::create_directories(prefix.DriveDir('C') / relativeToC);
  }
  // Opens a fresh settings profile at C:\WD\WENDARO.INI.
  void OpenFreshSettings() {
    MakeDirectory("WD");
    // A failed ASSERT leaves just this helper, and the calling test runs on.
    ASSERT_EQ(SetSettingsDirectory("C:\\WD"), 0u);
    OpenSettingsProfile(hab);
    ASSERT_TRUE(SettingsProfileIsOpen());
  }
  // Closes the settings profile and reads one of its entries from the file.
  std::optional<std::string> EntryOnDisk(const char* app, const char* key) {
    // The shared profile stays closed afterwards, so a test calls this last or opens the profile
    // again. The path below is the one OpenFreshSettings sets up.
    CloseSettingsProfile();
    HINI hini = PrfOpenProfile(hab, "C:\\WD\\WENDARO.INI");
    auto bytes = RawEntry(hini, app, key);
    PrfCloseProfile(hini);
    return bytes;
  }

  // A WDPINI from the surrounding environment would be found before the current directory and
  // change what the lookup tests see.
  ScopedVariable noWdpini{"WDPINI", std::nullopt};
  HAB hab = 0;
};

// --- Finding the settings profile ----------------------------------------------------

TEST_F(SettingsStoreTest, FirstStartCreatesTheProfileInTheCurrentDirectoryAndLaterStartsFindIt) {
  MakeDirectory("WORK\\FIRST");
  MakeDirectory("ELSEWHERE");
  ASSERT_EQ(DosSetCurrentDir("C:\\WORK\\FIRST"), 0u);
  // With no remembered path and no WDPINI, the current directory is the one source left.
  ASSERT_FALSE(RememberedPath());

  OpenSettingsProfile(hab);
  ASSERT_TRUE(SettingsProfileIsOpen());
  EXPECT_EQ(RememberedPath(), "C:\\WORK\\FIRST\\WENDARO.INI\0"s);
  // 5 differs from the default 9, so reading it back later shows that the same file was opened and
  // not a new one.
  WriteMaxGenerations(5);
  CloseSettingsProfile();
  EXPECT_TRUE(fs::exists(prefix.DriveDir('C') / "WORK" / "FIRST" / "WENDARO.INI"));

  // The current directory changes between the two starts; the path remembered by the first one has
  // to win.
  ASSERT_EQ(DosSetCurrentDir("C:\\ELSEWHERE"), 0u);
  EXPECT_EQ(Located(), "C:\\WORK\\FIRST\\WENDARO.INI");
  OpenSettingsProfile(hab);
  EXPECT_EQ(ReadMaxGenerations(), 5u);
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "ELSEWHERE" / "WENDARO.INI"));
}

// In the root the current directory is reported empty, so the path is built from "C:\" alone,
// which already ends in a backslash.
TEST_F(SettingsStoreTest, TheRootDirectoryGetsNoDoubleBackslash) {
  ASSERT_EQ(DosSetCurrentDir("C:\\"), 0u);
  EXPECT_EQ(Located(), "C:\\WENDARO.INI");
}

TEST_F(SettingsStoreTest, WdpiniNamesTheDirectoryWithOrWithoutBackslash) {
  for (const char* directory : {"D:\\WD", "D:\\WD\\"}) {
    SCOPED_TRACE(directory);
    // The first round remembers the path it finds. Without deleting the entry, the second round
    // would read that and never look at WDPINI.
    PrfWriteProfileData(HINI_USERPROFILE, "Wendaro", "INIFile", nullptr, 0);
    os2::test::SetSystemVariable("WDPINI", directory);
    EXPECT_EQ(Located(), "D:\\WD\\WENDARO.INI");
    EXPECT_EQ(RememberedPath(), "D:\\WD\\WENDARO.INI\0"s);
  }
}

// WDPINI names another drive here, so the result tells which of the sources was taken.
TEST_F(SettingsStoreTest, TheRememberedPathWinsOverWdpiniAndTheCurrentDirectory) {
  ASSERT_EQ(SetSettingsDirectory("E:\\KEPT\\"), 0u);
  os2::test::SetSystemVariable("WDPINI", "D:\\WD");
  EXPECT_EQ(Located(), "E:\\KEPT\\WENDARO.INI");
}

TEST_F(SettingsStoreTest, LocateWithoutBufferOnlyCountsAndAShortBufferStaysTerminated) {
  ASSERT_EQ(SetSettingsDirectory("C:\\WD"), 0u);
  // sizeof of the literal counts its zero byte, as the function does: 17 characters give 18.
  EXPECT_EQ(LocateSettingsProfile(0, nullptr), sizeof "C:\\WD\\WENDARO.INI");
  char small[6];
  // The filling shows a missing terminator: the 6 bytes must hold the 5 characters of "C:\WD" and
  // a zero byte.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(LocateSettingsProfile(sizeof small, small), sizeof "C:\\WD\\WENDARO.INI");
  EXPECT_STREQ(small, "C:\\WD");
}

TEST_F(SettingsStoreTest, SetSettingsDirectoryIgnoresEmptyAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(SetSettingsDirectory(""), 0u);
  EXPECT_FALSE(RememberedPath());
  // 259 characters with the zero byte make 260: the largest that fits.
  std::string fits = "C:\\" + std::string(259 - 3 - 12, 'A');
  // 3 characters of drive and root, 244 letters and the 12 of "\WENDARO.INI" make 259, and the
  // zero byte makes 260.
  EXPECT_EQ(SetSettingsDirectory(fits), 0u);
  EXPECT_EQ(RememberedPath()->size(), 260u);
  std::string tooLong = fits + "B";
  EXPECT_EQ(SetSettingsDirectory(tooLong), static_cast<APIRET>(ERROR_FILENAME_EXCED_RANGE));
  // The refused path must not replace the one remembered before it.
  EXPECT_EQ(RememberedPath()->size(), 260u);
}

TEST_F(SettingsStoreTest, ARememberedPathTooLongForTheBufferIsNotOpenedCutShort) {
  const std::string directory = "WD\\" + std::string(100, 'A') + "\\" + std::string(100, 'B');
  MakeDirectory(directory);
  // This folder is 208 characters long, so the file name gets 51 letters in the first round and 52
  // in the second.
  const std::string folder = "C:\\" + directory + "\\";
  const fs::path cutFile = prefix.DriveDir('C') / "WD" / std::string(100, 'A') / std::string(100, 'B') /
                           std::string(259 - folder.size(), 'P');
  // 259 characters open; one more would be cut to the same file.
  for (const size_t length : {size_t{259}, size_t{260}}) {
    SCOPED_TRACE(length);
    // Written directly, because SetSettingsDirectory adds its own file name and refuses a path of
    // 260 characters.
    RememberSettingsProfile(folder + std::string(length - folder.size(), 'P'));
    OpenSettingsProfile(hab);
    EXPECT_EQ(SettingsProfileIsOpen(), length == 259 ? TRUE : FALSE);
    // In the second round nothing is open, so this write must not leave a file under the cut name
    // either.
    WriteMaxGenerations(4);
    CloseSettingsProfile();
    EXPECT_EQ(fs::exists(cutFile), length == 259);
    // Removed so that the second round starts without the file; otherwise its check would find the
    // one from the first.
    fs::remove(cutFile);
  }
}

// --- Values ----------------------------------------------------------------------------

TEST_F(SettingsStoreTest, AnEmptyProfileLoadsTheDefaultsAndGetsTheArchiveLocationWrittenBack) {
  OpenFreshSettings();
  char buffer[kSettingsPathSize] = {};
  // The 10 characters of the default and their zero byte give 11, although nothing has been stored
  // yet.
  EXPECT_EQ(ReadArchiveLocation(sizeof buffer, buffer), sizeof "C:\\ARCHIVE");
  EXPECT_STREQ(buffer, "C:\\ARCHIVE");

  WorkplaceSettings settings;
  LoadSettings(settings);
  EXPECT_EQ(settings.ArchiveLocation(), "C:\\ARCHIVE");
  // A new record starts at 99, so 9 shows that loading replaced it with the profile's default.
  // PortableRestore likewise goes from 0 to 1.
  EXPECT_EQ(settings.MaxGenerations(), 9u);
  EXPECT_EQ(settings.MaxWorkplaces(), 36u);
  EXPECT_EQ(settings.PortableRestore(), 1u);
  EXPECT_EQ(settings.ReuseDefaultNames(), 1u);
  EXPECT_EQ(settings.UpdateConfigSys(), 1u);
  EXPECT_EQ(settings.CleanupAfterRestore(), 0u);
  EXPECT_FALSE(settings.LogFile());
  EXPECT_EQ(settings.LogEnabled(), 0u);
  EXPECT_EQ(settings.AdditionalFilesLength(), 0u);

  // Read from the file, this shows that the default was stored by ReadArchiveLocation and not
  // merely answered.
  EXPECT_EQ(EntryOnDisk("Wendaro", "ImageBackupPath"), "C:\\ARCHIVE\0"s);
}

TEST_F(SettingsStoreTest, UlongEntriesTakeAtMostFourBytesAndAnEmptyOneIsMissing) {
  OpenFreshSettings();
  HINI hini = SettingsProfileHandle();
  // The key exists with size 0 and must still read as the default 9.
  PrfWriteProfileData(hini, "Wendaro", "MaxGenerations", "", 0);
  EXPECT_EQ(ReadMaxGenerations(), 9u);
  // The low four bytes make 7. The two 0xFF bytes after them must not reach the value.
  const unsigned char longer[] = {7, 0, 0, 0, 0xFF, 0xFF};
  PrfWriteProfileData(hini, "Wendaro", "MaxGenerations", longer, sizeof longer);
  EXPECT_EQ(ReadMaxGenerations(), 7u);
  // One byte is enough: the other three stay zero, and the result differs from the default 0.
  const unsigned char shorter[] = {3};
  PrfWriteProfileData(hini, "Wendaro", "CleanupAfterRestore", shorter, sizeof shorter);
  EXPECT_EQ(ReadCleanupAfterRestore(), 3u);
}

TEST_F(SettingsStoreTest, MaxWorkplacesLoadsCappedAt36WithNoLowerBound) {
  OpenFreshSettings();
  // 50 comes back from the reader as stored, while the record holds 36. 35 and 36 pass unchanged,
  // and 0 is not raised.
  const struct {
    ULONG stored, loaded;
  } cases[] = {{50, 36}, {36, 36}, {35, 35}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteMaxWorkplaces(c.stored);
    EXPECT_EQ(ReadMaxWorkplaces(), c.stored);
    WorkplaceSettings settings;
    LoadSettings(settings);
    EXPECT_EQ(settings.MaxWorkplaces(), c.loaded);
  }
}

TEST_F(SettingsStoreTest, AListBuiltByAppendingIsSavedWithItsFinalZeroByte) {
  OpenFreshSettings();
  WorkplaceSettings settings;
  settings.AppendCopyUserApplication("A");
  // One name takes its own zero byte and the one that ends the list, 3 bytes in all.
  EXPECT_EQ(std::string(settings.CopyUserApplications().begin(), settings.CopyUserApplications().end()), "A\0\0"s);
  settings.AppendCopyUserApplication("B");
  // The second name goes in front of the ending zero byte, not behind it, so the length is 5 and
  // not 6.
  EXPECT_EQ(settings.CopyUserApplicationsLength(), 5u);
  EXPECT_EQ(std::string(settings.CopyUserApplications().begin(), settings.CopyUserApplications().end()),
            "A\0B\0\0"s);
  SaveSettings(settings);
  EXPECT_EQ(ReadCopyUserApplications(), 5u);

  WorkplaceSettings loaded;
  LoadSettings(loaded);
  EXPECT_EQ(std::string(loaded.CopyUserApplications().begin(), loaded.CopyUserApplications().end()), "A\0B\0\0"s);
  EXPECT_EQ(SplitNameList(loaded.CopyUserApplications()), (std::vector<std::string>{"A", "B"}));
  // EntryOnDisk closes the profile, so the checks that need it open come before this one.
  EXPECT_EQ(EntryOnDisk("Wendaro", "CopyUserApplications"), "A\0B\0\0"s);
}

TEST_F(SettingsStoreTest, SavingEmptyListsAndNoLogFileDeletesTheirKeys) {
  OpenFreshSettings();
  // The keys are filled first; otherwise their absence after saving would prove nothing.
  WriteImageBackupFiles("X\0\0"s);
  WriteCopyUserApplications("Y\0\0"s);
  WriteCopySystemApplications("Z\0\0"s);
  WriteLogFileSpec("C:\\WD\\WD.LOG");

  WorkplaceSettings settings;
  SaveSettings(settings);
  HINI hini = SettingsProfileHandle();
  for (const char* key : {"ImageBackupFiles", "CopyUserApplications", "CopySystemApplications", "LogFileSpec"})
    EXPECT_FALSE(RawEntry(hini, "Wendaro", key)) << key;
  EXPECT_FALSE(RawEntry(hini, "Wendaro", "ImageBackupPath")) << "no archive location, nothing written";
  // The record was never loaded, so it still carries its initial 99, and saving writes that
  // instead of the reader's default 9.
  EXPECT_EQ(ReadMaxGenerations(), 99u);
}

TEST_F(SettingsStoreTest, SaveAndLoadCarryEveryLastingSetting) {
  OpenFreshSettings();
  WorkplaceSettings saved;
  saved.SetArchiveLocation("D:\\SETS");
  saved.SetLogFile("C:\\WD\\WD.LOG");
  // The numbers and flags set here differ from the defaults that loading gives for missing keys,
  // so a value that was not saved would show up.
  saved.SetMaxGenerations(4);
  saved.SetMaxWorkplaces(12);
  saved.SetReuseDefaultNames(0);
  saved.SetUpdateConfigSys(0);
  saved.SetCleanupAfterRestore(1);
  saved.SetPortableRestore(0);
  saved.AppendAdditionalFile("C:\\CONFIG.SYS");
  saved.AppendCopySystemApplication("PM_Fonts");
  SaveSettings(saved);

  WorkplaceSettings loaded;
  // The second record starts with content of its own: the user profile and the revision level must
  // survive loading, the stale list must not.
  loaded.SetUserProfile("C:\\KEEP.INI");
  loaded.SetRevisionLevel(3);
  loaded.AppendCopyUserApplication("STALE");
  LoadSettings(loaded);
  EXPECT_EQ(loaded.ArchiveLocation(), "D:\\SETS");
  EXPECT_EQ(loaded.LogFile(), "C:\\WD\\WD.LOG");
  EXPECT_EQ(loaded.LogEnabled(), 1u);
  EXPECT_EQ(loaded.MaxGenerations(), 4u);
  EXPECT_EQ(loaded.MaxWorkplaces(), 12u);
  EXPECT_EQ(loaded.ReuseDefaultNames(), 0u);
  EXPECT_EQ(loaded.UpdateConfigSys(), 0u);
  EXPECT_EQ(loaded.CleanupAfterRestore(), 1u);
  EXPECT_EQ(loaded.PortableRestore(), 0u);
  // 13 characters, their zero byte and the one that ends the list make 15.
  EXPECT_EQ(loaded.AdditionalFilesLength(), sizeof "C:\\CONFIG.SYS" + 1);
  EXPECT_EQ(loaded.CopyUserApplicationsLength(), 0u) << "a missing key clears the list";
  EXPECT_EQ(SplitNameList(loaded.CopySystemApplications()), (std::vector<std::string>{"PM_Fonts"}));
  EXPECT_EQ(loaded.UserProfile(), "C:\\KEEP.INI") << "loading leaves the workplace paths";
  EXPECT_EQ(loaded.RevisionLevel(), 3u);

  // Loading into the same record again shows that a missing key clears the log file set before and
  // turns logging off with it.
  WriteLogFileSpec(std::nullopt);
  LoadSettings(loaded);
  EXPECT_FALSE(loaded.LogFile());
  EXPECT_EQ(loaded.LogEnabled(), 0u);
}

// Each value is set first and then written as an empty text; the earlier one must remain. For the
// log file this also separates an empty text from none, which would delete the key.
TEST_F(SettingsStoreTest, EmptyTextsWriteNothing) {
  OpenFreshSettings();
  WriteArchiveLocation("D:\\SETS");
  WriteArchiveLocation("");
  WriteLogFileSpec("C:\\A.LOG");
  WriteLogFileSpec("");
  char buffer[kSettingsPathSize] = {};
  ReadArchiveLocation(sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "D:\\SETS");
  EXPECT_EQ(ReadLogFileSpec(sizeof buffer, buffer), sizeof "C:\\A.LOG");
  EXPECT_STREQ(buffer, "C:\\A.LOG");
}

TEST_F(SettingsStoreTest, DefaultBackupFilesNameTheBootDrive) {
  prefix.AddDrive('D');
  // The boot drive becomes D while the settings stay on C, so the expected paths can come just
  // from the boot drive.
  prefix.Configure([](os2::dos::SystemConfig& config) { config.bootDrive = 'D'; });
  OpenFreshSettings();
  WriteDefaultBackupFiles();
  // The s suffix keeps the text whole; a plain literal would end at the first zero byte when made
  // into a string.
  std::string expected = "D:\\CONFIG.SYS\0D:\\AUTOEXEC.BAT\0D:\\STARTUP.CMD\0\0"s;
  // Called without a block the reader only gives the size, which is then used to allocate for the
  // second call.
  std::string block(ReadImageBackupFiles(), '\0');
  ASSERT_EQ(block.size(), expected.size());
  ReadImageBackupFiles(block);
  EXPECT_EQ(block, expected);
}

TEST_F(SettingsStoreTest, WithoutAnOpenProfileReadersGiveDefaultsAndNothingIsWritten) {
  ASSERT_FALSE(SettingsProfileIsOpen());
  WriteMaxGenerations(3);
  WriteArchiveLocation("D:\\SETS");
  EXPECT_EQ(ReadMaxGenerations(), 9u);
  char buffer[kSettingsPathSize] = {};
  // The default is answered without a profile too. The stored location written above must not
  // appear.
  EXPECT_EQ(ReadArchiveLocation(sizeof buffer, buffer), sizeof "C:\\ARCHIVE");
  EXPECT_STREQ(buffer, "C:\\ARCHIVE");
  // Handle 0 stands for the running profiles in this API, so a writer that missed its open check
  // would leave its key in one of these two.
  for (HINI running : {HINI_USERPROFILE, HINI_SYSTEMPROFILE}) {
    EXPECT_FALSE(RawEntry(running, "Wendaro", "MaxGenerations"));
    EXPECT_FALSE(RawEntry(running, "Wendaro", "ImageBackupPath"));
  }
}

// --- The record --------------------------------------------------------------------------

TEST(WorkplaceSettingsRecord, SettersWithNoneKeepTheFieldButTheLogFileSetterClearsIt) {
  WorkplaceSettings settings;
  settings.SetDesktopDirectory("C:\\Desktop");
  // Passing none leaves the field as it is, so a value once set cannot be taken back this way.
  settings.SetDesktopDirectory(std::nullopt);
  EXPECT_EQ(settings.DesktopDirectory(), "C:\\Desktop");

  settings.SetLogFile("C:\\WD.LOG");
  EXPECT_EQ(settings.LogEnabled(), 1u);
  // The log file is the exception: none removes it, and the enabled flag follows.
  settings.SetLogFile(std::nullopt);
  EXPECT_FALSE(settings.LogFile());
  EXPECT_EQ(settings.LogEnabled(), 0u);
}

TEST(WorkplaceSettingsRecord, InitialValuesAndNumericLimits) {
  WorkplaceSettings settings;
  // The record's own starting value of 99 is separate from the 9 that a profile without the key
  // gives.
  EXPECT_EQ(settings.MaxGenerations(), 99u);
  EXPECT_EQ(settings.MaxWorkplaces(), 36u);
  EXPECT_EQ(settings.PortableRestore(), 0u);
  EXPECT_EQ(settings.ReuseDefaultNames(), 1u);
  settings.SetNextDataFileNumber(99999999);
  EXPECT_EQ(settings.NextDataFileNumber(), 99999999);
  // 99999999 is the largest number accepted; one more is stored as 0 and not cut to the limit.
  settings.SetNextDataFileNumber(100000000);
  EXPECT_EQ(settings.NextDataFileNumber(), 0);
}

TEST(WorkplaceSettingsRecord, SplitNameListStopsAtTheEmptyNameOrTheEndOfTheBlock) {
  // The empty name after B ends the list, so C is not reached.
  EXPECT_EQ(SplitNameList("A\0B\0\0C\0\0"s), (std::vector<std::string>{"A", "B"}));
  // The last name has no zero byte of its own; the end of the block closes it.
  EXPECT_EQ(SplitNameList("A\0BC"s), (std::vector<std::string>{"A", "BC"}));
  EXPECT_TRUE(SplitNameList(""s).empty());
}

TEST_F(SettingsStoreTest, ArchiveLocationCheck) {
  WorkplaceSettings settings;
  // A record without an archive location answers the same code as one whose directory does not
  // exist.
  EXPECT_EQ(settings.CheckArchiveLocation(), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  MakeDirectory("ARCHIVE");
  settings.SetArchiveLocation("C:\\ARCHIVE");
  EXPECT_EQ(settings.CheckArchiveLocation(), 0u);
  settings.SetArchiveLocation("C:\\NOWHERE\\SETS");
  EXPECT_EQ(settings.CheckArchiveLocation(), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
}

// --- On-line workplaces ------------------------------------------------------------------

class OnlineWorkplacesTest : public SettingsStoreTest {
 protected:
  void SetUp() override {
    SettingsStoreTest::SetUp();
    // The base class leaves the profile closed, and without an open one the on-line writers would
    // refuse.
    OpenFreshSettings();
  }
  // Makes the three paths of a workplace exist below drive `drive`.
  OnlineWorkplace MakeWorkplace(char drive, const std::string& name) {
    fs::path root = prefix.DriveDir(drive);
    fs::create_directories(root / name);
    prefix.WriteHostFile(fs::relative(root / (name + ".INI"), prefix.dir()), "");
    prefix.WriteHostFile(fs::relative(root / (name + "SYS.INI"), prefix.dir()), "");
    std::string os2Root = std::string(1, drive) + ":\\";
    // The files are made through host paths, but the entry needs the drive form: KEPT on C gives
    // C:\KEPT.INI, C:\KEPTSYS.INI and C:\KEPT.
    return {os2Root + name + ".INI", os2Root + name + "SYS.INI", os2Root + name};
  }
};

TEST_F(OnlineWorkplacesTest, WithoutANameTheDesktopDirectoryNamesTheEntry) {
  WorkplaceSettings settings;
  settings.SetUserProfile("D:\\WORK\\U.INI");
  settings.SetSystemProfile("D:\\WORK\\S.INI");
  settings.SetDesktopDirectory("D:\\WORK\\DESK.OLD");
  ASSERT_TRUE(WriteOnlineWorkplace(settings, std::nullopt));
  // The value ends in three zero bytes: one closes the desktop directory and two more close the
  // entry. The key has lost the extension, the stored path keeps it.
  EXPECT_EQ(RawEntry(SettingsProfileHandle(), "Desktops", "DESK"),
            "D:\\WORK\\U.INI\0D:\\WORK\\S.INI\0D:\\WORK\\DESK.OLD\0\0\0"s);

  PendingWorkplace pending;
  ASSERT_TRUE(ReadOnlineWorkplace("DESK", pending));
  EXPECT_EQ(pending.userProfile, "D:\\WORK\\U.INI");
  EXPECT_EQ(pending.systemProfile, "D:\\WORK\\S.INI");
  EXPECT_EQ(pending.desktopDirectory, "D:\\WORK\\DESK.OLD");

  PendingWorkplace untouched;
  // A missing entry must leave the pending paths unset, so a caller can tell them from empty ones.
  EXPECT_FALSE(ReadOnlineWorkplace("NONE", untouched));
  EXPECT_FALSE(untouched.userProfile);

  WorkplaceSettings incomplete;
  // The desktop directory alone would yield the name Desktop, so that is the key to look for when
  // the write is refused.
  incomplete.SetDesktopDirectory("C:\\Desktop");
  EXPECT_FALSE(WriteOnlineWorkplace(incomplete, std::nullopt));
  EXPECT_FALSE(RawEntry(SettingsProfileHandle(), "Desktops", "Desktop"));
}

TEST_F(OnlineWorkplacesTest, AnExistingEntryIsReplacedAndDeleteRemovesIt) {
  ASSERT_TRUE(WriteOnlineWorkplace("Work", {"C:\\A.INI", "C:\\B.INI", "C:\\D"}));
  // The same key is written twice; the reader must see the second value and not a mixture.
  ASSERT_TRUE(WriteOnlineWorkplace("Work", {"C:\\X.INI", "C:\\Y.INI", "C:\\Z"}));
  EXPECT_EQ(QueryOnlineWorkplace("Work")->userProfile, "C:\\X.INI");
  DeleteOnlineWorkplace("Work");
  EXPECT_FALSE(QueryOnlineWorkplace("Work"));
}

TEST_F(OnlineWorkplacesTest, PruneDropsEntriesWithAMissingPathButKeepsOnesOnADriveNotReady) {
  prefix.AddDrive('E');
  OnlineWorkplace kept = MakeWorkplace('C', "KEPT");
  OnlineWorkplace gone = MakeWorkplace('C', "GONE");
  OnlineWorkplace away = MakeWorkplace('E', "AWAY");
  ASSERT_TRUE(WriteOnlineWorkplace("Kept", kept));
  ASSERT_TRUE(WriteOnlineWorkplace("Gone", gone));
  ASSERT_TRUE(WriteOnlineWorkplace("Away", away));
  // The two profiles exist here, so the missing directory alone decides.
  ASSERT_TRUE(WriteOnlineWorkplace("NoDirectory", {kept.userProfile, kept.systemProfile, "C:\\MISSING\\DESK"}));
  // One missing file of the three is enough to drop the entry.
  fs::remove(prefix.DriveDir('C') / "GONESYS.INI");
  // Set after the files are made and the entries written. Queries on E then fail with an error
  // other than "not found", which must not count as missing.
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['E'].notReady = true; });

  // Gone and NoDirectory make the 2; Kept and Away must stay.
  EXPECT_EQ(PruneOnlineWorkplaces(), 2u);
  EXPECT_TRUE(QueryOnlineWorkplace("Kept"));
  EXPECT_TRUE(QueryOnlineWorkplace("Away"));
  EXPECT_FALSE(QueryOnlineWorkplace("Gone"));
  EXPECT_FALSE(QueryOnlineWorkplace("NoDirectory"));
}

TEST_F(OnlineWorkplacesTest, FindReportsTheFirstEntryWithTheSameProfiles) {
  ASSERT_TRUE(WriteOnlineWorkplace("First", {"C:\\OS2\\U1.INI", "C:\\OS2\\S1.INI", "C:\\DESK1"}));
  ASSERT_TRUE(WriteOnlineWorkplace("Second", {"C:\\OS2\\U1.INI", "C:\\OS2\\S1.INI", "C:\\DESK2"}));
  ASSERT_TRUE(WriteOnlineWorkplace("Third", {"C:\\OS2\\U3.INI", "C:\\OS2\\S3.INI", "C:\\DESK3"}));
  // The rows cover a match in other letter case, the desktop of Second found through First with
  // result 2, an exact match further down, and profiles taken from two different entries, which
  // match none.
  const struct {
    const char *user, *system, *desktop;
    ULONG result;
    const char* name;
  } cases[] = {
      {"c:\\os2\\u1.ini", "C:\\OS2\\S1.INI", "c:\\desk1", 1, "First"},
      {"C:\\OS2\\U1.INI", "C:\\OS2\\S1.INI", "C:\\DESK2", 2, "First"},
      {"C:\\OS2\\U3.INI", "C:\\OS2\\S3.INI", "C:\\DESK3", 1, "Third"},
      {"C:\\OS2\\U1.INI", "C:\\OS2\\S3.INI", "C:\\DESK1", 0, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop);
    // The dash shows whether the buffer was written: with result 0 it must still be there.
    char name[kWorkplaceNameSize] = "-";
    EXPECT_EQ(FindOnlineWorkplace(c.user, c.system, c.desktop, name), c.result);
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(OnlineWorkplacesTest, FindCutsALongNameToTheBufferWithItsZeroByte) {
  std::string longName(50, 'N');
  ASSERT_TRUE(WriteOnlineWorkplace(longName, {"C:\\U.INI", "C:\\S.INI", "C:\\D"}));
  // The buffer has 8 bytes more than the span passed on, so a write beyond the span can be seen.
  char name[kWorkplaceNameSize + 8];
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(FindOnlineWorkplace("C:\\U.INI", "C:\\S.INI", "C:\\D", std::span(name, kWorkplaceNameSize)), 1u);
  // Of the 50 letters 39 remain, and the 40th byte is the zero byte.
  EXPECT_EQ(std::string(name), std::string(kWorkplaceNameSize - 1, 'N'));
  EXPECT_EQ(name[kWorkplaceNameSize], 'x');
}

}  // namespace
}  // namespace wddesk
