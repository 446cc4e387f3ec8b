// Restoring archive sets onto a booted system: a backup of the running
// workplace restored beside it, through the real shell and drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backup_test_support.h"
#include "tree_snapshot.h"
#include "dos/dos.h"
#include "dos/ealist.h"
#include "dos/provision.h"
#include "engine/archive_set_format.h"
#include "engine/archive_store.h"
#include "engine/config_sys.h"
#include "engine/file_utilities.h"
#include "engine/image_backup.h"
#include "engine/image_restore.h"
#include "engine/object_handles.h"
#include "engine/path_names.h"
#include "engine/progress.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"
#include "wps/object_store.h"
#include "wps/object_table.h"
#include "wps/winobject_api.h"
#include "wps/wpobject.h"
#include "running_workplace.h"

namespace wddesk {
namespace {

namespace fs = std::filesystem;
using test::MakeOs2Dir;
using test::Os2PathExists;
using test::ReadOs2File;
using test::RunningDesktop;
using test::RunningPair;
using test::EasOf;
using test::EaText;
using test::TextEa;
using test::TreeOf;
using test::WriteOs2File;

constexpr char kArchive[] = "C:\\ARCHIVE";
constexpr char kSetControlFile[] = "C:\\ARCHIVE\\R0000000.CTL";

// The titles of the abstract objects a folder lists in the running user profile.
std::set<std::string> AbstractTitles(HOBJECT folder) {
  std::set<std::string> titles;
  for (HOBJECT object : os2::wps::ReadFolderContent(folder)) {
    WPObject* awake = os2::wps::WakeObject(object);
    if (!awake) continue;
    titles.insert(awake->wpQueryTitle());
    awake->wpUnlockObject();
  }
  return titles;
}

// Directories below a drive folder as OS/2 paths relative to `top`
// ("" for top itself), names as the host keeps them.
std::vector<std::string> DirectoriesBelow(const fs::path& hostTop) {
  std::vector<std::string> relative{""};
  for (const auto& entry : fs::recursive_directory_iterator(hostTop)) {
    if (!entry.is_directory()) continue;
    std::string name = fs::relative(entry.path(), hostTop).string();
    if (name.find(':') != std::string::npos) continue;  // the layer's companions
    std::replace(name.begin(), name.end(), '/', '\\');
    relative.push_back("\\" + name);
  }
  return relative;
}

class RestoreTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    TheWorkplaceSettings() = WorkplaceSettings{};
    settings().SetArchiveLocation(kArchive);
    settings().SetMaxGenerations(9);
    SetProgressWindow(&window);
  }
  void TearDown() override {
    SetProgressWindow(nullptr);
    TheWorkplaceSettings() = WorkplaceSettings{};
  }

  static WorkplaceSettings& settings() { return TheWorkplaceSettings(); }

  // A provisioned and booted system: C:\Desktop with the default objects.
  void Boot() {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    ASSERT_EQ(RunningDesktop(), "C:\\Desktop");
    MakeOs2Dir(kArchive);
  }

  // Backs the running workplace up as the starter would set it up.
  void BackupRunningWorkplace() {
    const auto [user, system] = RunningPair();
    settings().SetDesktopDirectory(RunningDesktop());
    settings().SetUserProfile(user);
    settings().SetSystemProfile(system);
    settings().AppendAdditionalFile("C:\\CONFIG.SYS");
    ASSERT_EQ(BackupImage(settings(), 1), 0u);
    ASSERT_TRUE(Os2PathExists(kSetControlFile));
    window.TakeAll();
  }

  std::vector<std::string> Reported() {
    std::vector<std::string> texts;
    for (ProgressMessage& message : window.TakeAll()) texts.push_back(message.text);
    return texts;
  }

  ProgressQueue window;
};

TEST_F(RestoreTest, BackupRestoredWhileItRunsBecomesTheRunningWorkplaceInTheNextSlot) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  // What each folder of the running desktop holds, and its handle.
  std::map<std::string, std::set<std::string>> contents;
  std::map<std::string, HOBJECT> oldHandles;
  size_t programs = 0;
  for (const std::string& relative : DirectoriesBelow(prefix.DriveDir('C') / "Desktop")) {
    const std::string path = "C:\\Desktop" + relative;
    oldHandles[relative] = WinQueryObject(path.c_str());
    contents[relative] = AbstractTitles(oldHandles[relative]);
    programs += contents[relative].size();
  }
  ASSERT_GT(oldHandles.size(), 2u);
  ASSERT_GT(programs, 0u) << "the default desktop holds programs";
  const std::string oldConfigSys = ReadOs2File("C:\\CONFIG.SYS");
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());

  ASSERT_EQ(RestoreImage(1, kSetControlFile), 0u);

  const std::vector<std::string> reported = Reported();
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), "Started Workplace Image Restore\n");
  EXPECT_EQ(reported.back(), "Completed Workplace Image Restore\n");
  for (const std::string& line : reported) EXPECT_EQ(line.find("occurred on line"), std::string::npos) << line;

  EXPECT_TRUE(Os2PathExists("C:\\Desktop0"));
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS20.INI"));
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS2SYS0.INI"));
  EXPECT_EQ(RunningPair(), std::make_pair(std::string("C:\\OS2\\OS20.INI"), std::string("C:\\OS2\\OS2SYS0.INI")));
  EXPECT_EQ(RunningDesktop(), "C:\\Desktop0");
  char desktop[CCHMAXPATH] = {};
  ULONG size = sizeof desktop;
  EXPECT_GT(QueryWorkplaceDesktop("C:\\OS2\\OS20.INI", "C:\\OS2\\OS2SYS0.INI", &size, desktop), 0u);
  EXPECT_STREQ(desktop, "C:\\Desktop0");

  for (const auto& [relative, titles] : contents) {
    const std::string path = "C:\\Desktop0" + relative;
    const HOBJECT handle = WinQueryObject(path.c_str());
    ASSERT_NE(handle, 0u) << path;
    EXPECT_NE(handle, oldHandles[relative]) << path;
    EXPECT_EQ(AbstractTitles(handle), titles) << path;
  }

  const std::string configSys = ReadOs2File("C:\\CONFIG.SYS");
  EXPECT_NE(configSys.find("SET USER_INI=C:\\OS2\\OS20.INI\r\n"), std::string::npos);
  EXPECT_NE(configSys.find("SET SYSTEM_INI=C:\\OS2\\OS2SYS0.INI\r\n"), std::string::npos);
  EXPECT_EQ(ReadOs2File("C:\\CONFIG.WD0"), oldConfigSys);
  EXPECT_EQ(settings().UserProfile(), "C:\\OS2\\OS20.INI");
  EXPECT_EQ(settings().PreviousUserProfile(), "C:\\OS2\\OS2.INI");
  // Without cleanupAfterRestore the previous workplace stays.
  EXPECT_TRUE(Os2PathExists("C:\\Desktop"));
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS2.INI"));
}

// A data file gone from the archive fails its item only; with the CONFIG.SYS
// update off the previous workplace is kept even when clean-up is asked for.
TEST_F(RestoreTest, AMissingDataFileIsReportedAndWithoutTheConfigSysUpdateNothingIsRemoved) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  WriteOs2File("C:\\Desktop\\NOTE.TXT", "note");
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  std::string missing;
  for (const std::string& line : test::SplitCrLfLines(ReadOs2File(kSetControlFile))) {
    ControlRecord record;
    if (ParseControlLine(line, record) == kControlFile && record.path == "C:\\Desktop\\NOTE.TXT")
      missing = std::string(kArchive) + "\\" + record.dataFile;
  }
  ASSERT_FALSE(missing.empty());
  test::SetAttributes(missing, FILE_NORMAL);
  ASSERT_EQ(DosDelete(missing), 0u);
  const std::string configSys = ReadOs2File("C:\\CONFIG.SYS");
  settings().SetUpdateConfigSys(FALSE);
  settings().SetCleanupAfterRestore(TRUE);

  RestoreImage(1, kSetControlFile);

  const std::vector<std::string> reported = Reported();
  const auto error = std::find(reported.begin(), reported.end(), "Error 2 occurred on line 3302\n");
  ASSERT_NE(error, reported.end());
  EXPECT_EQ(*(error - 1), "Restoring C:\\Desktop0\\NOTE.TXT\n");
  EXPECT_EQ(reported.back(), "Completed Workplace Image Restore\n");
  EXPECT_EQ(RunningDesktop(), "C:\\Desktop0");
  EXPECT_FALSE(Os2PathExists("C:\\Desktop0\\NOTE.TXT"));
  // The items after it were restored: the profiles come last.
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS2SYS0.INI"));
  EXPECT_TRUE(Os2PathExists("C:\\Desktop"));
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS2.INI"));
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS2SYS.INI"));
  // CONFIG.SYS came back from the image as it was, unchanged afterwards.
  EXPECT_EQ(ReadOs2File("C:\\CONFIG.SYS"), configSys);
}

// With the CONFIG.SYS update and clean-up on, the previous workplace goes.
TEST_F(RestoreTest, CleanupRemovesThePreviousWorkplaceOnceTheRestoredOneRuns) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  settings().SetCleanupAfterRestore(TRUE);

  ASSERT_EQ(RestoreImage(1, kSetControlFile), 0u);

  EXPECT_EQ(RunningDesktop(), "C:\\Desktop0");
  EXPECT_FALSE(Os2PathExists("C:\\Desktop"));
  EXPECT_FALSE(Os2PathExists("C:\\OS2\\OS2.INI"));
  EXPECT_FALSE(Os2PathExists("C:\\OS2\\OS2SYS.INI"));
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS20.INI"));
}

// A file's EAs are those its data file carries with the block of its EA
// record set over them, as the copy and the EA record give them one after
// the other; a block that cannot be used is reported and the file keeps
// its data file's.
TEST_F(RestoreTest, AFilesEasAreItsDataFilesWithItsBlockSetOverThem) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  for (const char* name : {"C:\\Desktop\\KEPT.TXT", "C:\\Desktop\\CUT.TXT"}) {
    WriteOs2File(name, name);
    test::SetEas(name, {TextEa(".SUBJECT", "saved"), TextEa(".TYPE", "Plain Text")});
  }
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  for (const std::string& line : test::SplitCrLfLines(ReadOs2File(kSetControlFile))) {
    ControlRecord record;
    const LONG id = ParseControlLine(line, record);
    const std::string data = std::string(kArchive) + "\\" + record.dataFile;
    if (id == kControlFile && record.path == "C:\\Desktop\\KEPT.TXT")
      test::SetEas(data, {TextEa(".SUBJECT", "the data file's"), TextEa("EXTRA", "only there")});
    if (id == kControlEa && record.path == "C:\\Desktop\\CUT.TXT") {
      test::SetAttributes(data, FILE_NORMAL);
      WriteOs2File(data, ReadOs2File(data).substr(0, 10));
    }
  }

  RestoreImage(1, kSetControlFile);

  const os2::dos::EaSet kept = EasOf("C:\\Desktop0\\KEPT.TXT");
  EXPECT_EQ(EaText(kept, ".SUBJECT"), "saved");
  EXPECT_EQ(EaText(kept, ".TYPE"), "Plain Text");
  EXPECT_EQ(EaText(kept, "EXTRA"), "only there");
  const std::vector<std::string> reported = Reported();
  const auto error = std::find(reported.begin(), reported.end(), "Error 255 occurred on line 3382\n");
  ASSERT_NE(error, reported.end());
  EXPECT_EQ(*(error - 1), "Restoring C:\\Desktop0\\CUT.TXT\n");
  EXPECT_EQ(ReadOs2File("C:\\Desktop0\\CUT.TXT"), "C:\\Desktop\\CUT.TXT");
  EXPECT_EQ(EaText(EasOf("C:\\Desktop0\\CUT.TXT"), ".SUBJECT"), "saved") << "from its data file";
}

// Files are copied beside one another, yet what the restore reports and
// does keeps the records' order: each file's report in its place, a
// missing data file's error right after its report, and a second record
// of one name in another case replacing the first file, as one after the
// other would.
TEST_F(RestoreTest, CopiesBesideOneAnotherKeepTheRecordsOrder) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  MakeOs2Dir("C:\\Desktop\\Many");
  for (int i = 0; i < 40; ++i) {
    const std::string name = "C:\\Desktop\\Many\\FILE" + std::to_string(i) + ".TXT";
    WriteOs2File(name, "contents of " + std::to_string(i));
    if (i % 7 == 0) test::SetEas(name, {TextEa(".SUBJECT", "file " + std::to_string(i))});
  }
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  std::string control, twin, missing;
  std::vector<std::string> order;
  for (const std::string& line : test::SplitCrLfLines(ReadOs2File(kSetControlFile))) {
    control += line + "\r\n";
    ControlRecord record;
    if (ParseControlLine(line, record) != kControlFile || record.path.find("\\Many\\") == std::string::npos)
      continue;
    order.push_back(record.path.substr(record.path.find_last_of('\\') + 1));
    if (record.path.ends_with("\\FILE9.TXT"))
      twin = FileRecord(FILE_ARCHIVED, 0, record.dataFile, "C:\\Desktop\\Many\\file3.txt", 0);
    if (record.path.ends_with("\\FILE20.TXT")) missing = std::string(kArchive) + "\\" + record.dataFile;
  }
  ASSERT_EQ(order.size(), 40u);
  ASSERT_FALSE(twin.empty());
  ASSERT_FALSE(missing.empty());
  // The twin comes after every record of the folder.
  control.insert(control.find("\r\n", control.rfind("\\Many\\")) + 2, twin);
  test::SetAttributes(kSetControlFile, FILE_NORMAL);
  WriteOs2File(kSetControlFile, control);
  test::SetAttributes(missing, FILE_NORMAL);
  ASSERT_EQ(DosDelete(missing), 0u);

  RestoreImage(1, kSetControlFile);

  std::vector<std::string> restored;
  const std::vector<std::string> reported = Reported();
  for (size_t i = 0; i < reported.size(); ++i) {
    const std::string& line = reported[i];
    const size_t at = line.find("\\Many\\");
    if (!line.starts_with("Restoring ") || at == std::string::npos) continue;
    restored.push_back(line.substr(at + 6, line.size() - at - 7));
    const bool isMissing = restored.back() == "FILE20.TXT";
    EXPECT_EQ(i + 1 < reported.size() && reported[i + 1] == "Error 2 occurred on line 3302\n", isMissing) << line;
  }
  order.push_back("file3.txt");
  EXPECT_EQ(restored, order);
  for (int i = 0; i < 40; ++i) {
    const std::string name = "C:\\Desktop0\\Many\\FILE" + std::to_string(i) + ".TXT";
    if (i == 20) {
      EXPECT_FALSE(Os2PathExists(name));
      continue;
    }
    EXPECT_EQ(ReadOs2File(name), "contents of " + std::to_string(i == 3 ? 9 : i)) << name;
    if (i % 7 == 0 && i != 3) EXPECT_EQ(EaText(EasOf(name), ".SUBJECT"), "file " + std::to_string(i)) << name;
  }
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(prefix.dir() / "drives/C/Desktop0/Many"))
    entries += entry.path().filename().string().find(':') == std::string::npos;
  EXPECT_EQ(entries, 39u) << "one FILE3.TXT, whatever the case of its records";
}

// The previous workplace is what the next system start takes while
// CONFIG.SYS still names it: a rewrite that failed keeps it on the drive.
TEST_F(RestoreTest, CleanupKeepsThePreviousWorkplaceWhenConfigSysCouldNotBeRewritten) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  settings().SetCleanupAfterRestore(TRUE);
  settings().SetUpdateConfigSys(TRUE);
  SetConfigSysRenameStep([](std::string_view, std::string_view) -> APIRET { return ERROR_SHARING_VIOLATION; });

  RestoreImage(1, kSetControlFile);
  SetConfigSysRenameStep(nullptr);

  EXPECT_EQ(RunningDesktop(), "C:\\Desktop0");
  EXPECT_NE(ReadOs2File("C:\\CONFIG.SYS").find("SET USER_INI=C:\\OS2\\OS2.INI"), std::string::npos);
  EXPECT_TRUE(Os2PathExists("C:\\Desktop"));
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS2.INI"));
  EXPECT_TRUE(Os2PathExists("C:\\OS2\\OS2SYS.INI"));
}

// The boot drive turned FAT after the backup: a long folder name is
// converted, keeps its long name, and everything recorded below it (files,
// a subdirectory, the attribute blocks) lands in the converted directory.
TEST_F(RestoreTest, LongFolderNameOnAFatDriveIsConvertedAndItsEntriesFollow) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  MakeOs2Dir("C:\\Desktop\\Long Folder");
  MakeOs2Dir("C:\\Desktop\\Long Folder\\Sub");
  WriteOs2File("C:\\Desktop\\Long Folder\\NOTES.TXT", "notes");
  WriteOs2File("C:\\Desktop\\Long Folder\\Sub\\DEEP.TXT", "deep");
  test::SetEas("C:\\Desktop\\Long Folder", {TextEa(".SUBJECT", "folder subject")});
  test::SetEas("C:\\Desktop\\Long Folder\\NOTES.TXT", {TextEa(".SUBJECT", "notes subject")});
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].type = os2::dos::FileSystemType::FAT; });

  RestoreImage(1, kSetControlFile);

  const std::vector<std::string> reported = Reported();
  EXPECT_NE(std::find(reported.begin(), reported.end(), "Restoring C:\\Desktop0\\Long_Fol\\NOTES.TXT\n"),
            reported.end());
  const std::string folder = "C:\\Desktop0\\LONG_FOL";
  ASSERT_TRUE(DirectoryExists(folder));
  const os2::dos::EaSet eas = EasOf(folder);
  EXPECT_EQ(EaText(eas, ".LONGNAME"), "Long Folder");
  EXPECT_EQ(EaText(eas, ".SUBJECT"), "folder subject");
  EXPECT_EQ(ReadOs2File(folder + "\\NOTES.TXT"), "notes");
  EXPECT_EQ(EaText(EasOf(folder + "\\NOTES.TXT"), ".SUBJECT"), "notes subject");
  EXPECT_EQ(ReadOs2File(folder + "\\SUB\\DEEP.TXT"), "deep");
  for (const std::string& line : reported) {
    if (line.find("Long Folder\\") != std::string::npos && line.rfind("Restoring", 0) == 0)
      ADD_FAILURE() << "restored under the long name: " << line;
  }
  EXPECT_TRUE(SamePath(RunningDesktop(), "C:\\Desktop0"));  // FAT keeps names in upper case
}


// A profile that cannot be copied whole stops the restore, here after the
// set's CONFIG.SYS had replaced the live one: that one is put back, what
// went into the slot is removed, and nothing is made running.
TEST_F(RestoreTest, AProfileThatCannotBeRestoredStopsAndPutsBackConfigSys) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());
  WriteOs2File("C:\\CONFIG.SYS", ReadOs2File("C:\\CONFIG.SYS") + "REM changed after the backup\r\n");
  const std::string live = ReadOs2File("C:\\CONFIG.SYS");
  const auto running = RunningPair();
  // CONFIG.SYS moved ahead of the system profile, whose data file is lost.
  std::vector<std::string> lines = test::SplitCrLfLines(ReadOs2File(kSetControlFile));
  size_t systemLine = 0, configLine = 0;
  std::string systemData;
  for (size_t i = 0; i < lines.size(); ++i) {
    ControlRecord record;
    if (ParseControlLine(lines[i], record) != kControlFile) continue;
    if (record.path == running.second) systemLine = i, systemData = record.dataFile;
    if (record.path == "C:\\CONFIG.SYS") configLine = i;
  }
  ASSERT_GT(configLine, systemLine);
  ASSERT_GT(systemLine, 0u);
  const std::string config = lines[configLine];
  lines.erase(lines.begin() + configLine);
  lines.insert(lines.begin() + systemLine, config);
  std::string control;
  for (const std::string& line : lines) control += line + "\r\n";
  WriteOs2File(kSetControlFile, control);
  test::SetAttributes(std::string(kArchive) + "\\" + systemData, FILE_NORMAL);
  ASSERT_EQ(DosDelete(std::string(kArchive) + "\\" + systemData), 0u);

  EXPECT_EQ(RestoreImage(1, kSetControlFile), ERROR_FILE_NOT_FOUND);

  const std::vector<std::string> reported = Reported();
  EXPECT_NE(std::find(reported.begin(), reported.end(), "Program Error 2 occurred\n"), reported.end());
  EXPECT_EQ(std::find(reported.begin(), reported.end(), "Restarting the workplace shell\n"), reported.end());
  EXPECT_EQ(ReadOs2File("C:\\CONFIG.SYS"), live);
  // The profile's data file is missing: the set is refused before CONFIG.SYS
  // is even saved.
  EXPECT_EQ(ReadOs2File("C:\\CONFIG.WD0"), "<missing>");
  EXPECT_EQ(RunningPair(), running);
  EXPECT_FALSE(Os2PathExists("C:\\Desktop0"));
  EXPECT_FALSE(Os2PathExists("C:\\OS2\\OS20.INI"));
  EXPECT_TRUE(Os2PathExists("C:\\Desktop"));
}

TEST_F(RestoreTest, NamesWithACommaComeBackByteForByteWithAttributesAndEas) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  MakeOs2Dir("C:\\Desktop\\Smith, John");
  MakeOs2Dir("C:\\Desktop\\Smith, John\\Letters, 1996");
  WriteOs2File("C:\\Desktop\\Smith, John\\Budget, 2026.txt", std::string("a,b\r\n\0\"x\"", 10));
  WriteOs2File("C:\\Desktop\\Smith, John\\Letters, 1996\\To Jane, with love.txt", "dear Jane");
  test::SetEas("C:\\Desktop\\Smith, John", {TextEa(".SUBJECT", "Smith, John's folder")});
  test::SetEas("C:\\Desktop\\Smith, John\\Budget, 2026.txt", {TextEa(".SUBJECT", "budget"), TextEa("X", "y")});
  test::SetAttributes("C:\\Desktop\\Smith, John\\Budget, 2026.txt", FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED);
  const auto saved = TreeOf("C:\\Desktop\\Smith, John");
  ASSERT_EQ(saved.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(BackupRunningWorkplace());

  ASSERT_EQ(RestoreImage(1, kSetControlFile), 0u);

  for (const std::string& line : Reported()) EXPECT_EQ(line.find("occurred on line"), std::string::npos) << line;
  EXPECT_EQ(TreeOf("C:\\Desktop0\\Smith, John"), saved);
}

// A drive that turned FAT after the backup: every level of a renamed
// folder inside a renamed folder, and the renamed files in it, get their
// contents, bits and attribute lists; so does a desktop whose own folder
// is renamed.
TEST_F(RestoreTest, RenamingsOnAFatDriveComposeAtEveryDepth) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  struct Case {
    const char* what;
    std::string savedDesktop;    // backed up from here
    std::string restoredDesktop;  // where the restore puts it on FAT
  } cases[] = {
      {"folders inside the desktop", "C:\\Desktop", "C:\\Desktop0"},
      // Slot 0's profiles run by now: the next slot is taken.
      {"the desktop's own folder", "C:\\Work Places\\Desktop", "C:\\WORK_PLA\\DESKTOP1"},
  };
  for (const Case& c : cases) {
    prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].type = os2::dos::FileSystemType::HPFS; });
    std::string parent = c.savedDesktop.substr(0, c.savedDesktop.rfind('\\'));
    if (!DirectoryExists(parent)) MakeOs2Dir(parent);
    if (!DirectoryExists(c.savedDesktop)) MakeOs2Dir(c.savedDesktop);
    const std::string top = c.savedDesktop + "\\Long Folder";
    MakeOs2Dir(top);
    MakeOs2Dir(top + "\\Inner Folder");
    WriteOs2File(top + "\\Inner Folder\\Budget Report.txt", "budget");
    WriteOs2File(top + "\\Inner Folder\\SHORT.TXT", "short");
    test::SetEas(top, {TextEa(".SUBJECT", "outer")});
    test::SetEas(top + "\\Inner Folder", {TextEa(".SUBJECT", "inner"), TextEa("OBJECTID", "<MY_INNER>")});
    test::SetEas(top + "\\Inner Folder\\Budget Report.txt", {TextEa(".SUBJECT", "report")});
    test::SetAttributes(top + "\\Inner Folder\\Budget Report.txt", FILE_READONLY | FILE_ARCHIVED);
    test::SetEas(c.savedDesktop, {TextEa(".SUBJECT", "the desktop")});

    const auto [user, system] = RunningPair();
    settings().SetDesktopDirectory(c.savedDesktop);
    settings().SetUserProfile(user);
    settings().SetSystemProfile(system);
    ASSERT_EQ(BackupImage(settings(), 1), 0u) << c.what;
    std::string controlFile;
    ASSERT_EQ(FindArchiveSetByGeneration(settings(), controlFile), 0u);
    window.TakeAll();
    prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].type = os2::dos::FileSystemType::FAT; });

    RestoreImage(1, controlFile);

    for (const std::string& line : Reported())
      EXPECT_EQ(line.find("occurred on line"), std::string::npos) << c.what << ": " << line;
    ASSERT_TRUE(DirectoryExists(c.restoredDesktop)) << c.what;
    EXPECT_EQ(EaText(EasOf(c.restoredDesktop), ".SUBJECT"), "the desktop") << c.what;
    const std::string outer = c.restoredDesktop + "\\LONG_FOL";
    const std::string inner = outer + "\\INNER_FO";
    EXPECT_EQ(EaText(EasOf(outer), ".LONGNAME"), "Long Folder") << c.what;
    EXPECT_EQ(EaText(EasOf(outer), ".SUBJECT"), "outer") << c.what;
    EXPECT_EQ(EaText(EasOf(inner), ".LONGNAME"), "Inner Folder") << c.what;
    EXPECT_EQ(EaText(EasOf(inner), ".SUBJECT"), "inner") << c.what;
    EXPECT_EQ(EaText(EasOf(inner), "OBJECTID"), "<MY_INNER>") << c.what;
    EXPECT_EQ(ReadOs2File(inner + "\\BUDGET_R.TXT"), "budget") << c.what;
    EXPECT_EQ(EaText(EasOf(inner + "\\BUDGET_R.TXT"), ".SUBJECT"), "report") << c.what;
    EXPECT_EQ(test::QueryStatus(inner + "\\BUDGET_R.TXT").attrFile, FILE_READONLY | FILE_ARCHIVED) << c.what;
    EXPECT_EQ(ReadOs2File(inner + "\\SHORT.TXT"), "short") << c.what;
    EXPECT_TRUE(SamePath(settings().DesktopDirectory().value_or(""), c.restoredDesktop)) << c.what;
  }
}

}  // namespace
}  // namespace wddesk
