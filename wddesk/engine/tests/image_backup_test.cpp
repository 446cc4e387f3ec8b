#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backup_test_support.h"
#include "common/suite_profile.h"
#include "dos/dos.h"
#include "dos/ealist.h"
#include "engine/archive_set_format.h"
#include "engine/archive_store.h"
#include "engine/image_backup.h"
#include "engine/progress.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"
#include "test_running_profiles.h"

namespace wddesk {
namespace {

using os2::dos::Ea;
using os2::dos::EaSet;
using test::ListNames;
using test::MakeOs2Dir;
using test::Os2PathExists;
using test::ReadOs2File;
using test::WriteOs2File;

constexpr char kArchive[] = "C:\\ARCHIVE";

Ea MakeEa(std::string name, std::string_view value, BYTE flags = 0) {
  return Ea{flags, std::move(name), test::Bytes(value)};
}

ULONG RecordedSize(std::string_view path) {
  FILESTATUS4 status = test::QueryStatus(path);
  return std::max(status.cbFile, status.cbFileAlloc);
}

class ImageBackupTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    MakeOs2Dir(kArchive);
    settings.SetArchiveLocation(kArchive);
    settings.SetMaxGenerations(9);
    ClearStopRequest();
    SetProgressWindow(&window);
  }
  void TearDown() override {
    SetProgressWindow(nullptr);
    SetObjectHandleQuery({});
    ClearStopRequest();
  }

  std::vector<std::string> Reported() {
    std::vector<std::string> texts;
    for (ProgressMessage& message : window.TakeAll()) texts.push_back(message.text);
    return texts;
  }
  BOOL WasReported(const std::vector<std::string>& texts, const std::string& line) {
    return std::find(texts.begin(), texts.end(), line + "\n") != texts.end();
  }

  // A handle every write to fails: put in the control file's place, it
  // makes each record write fail.
  HFILE ReadOnlyHandle() {
    WriteOs2File("C:\\READONLY.TXT", "");
    HFILE readOnly = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen("C:\\READONLY.TXT", &readOnly, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
              0u);
    return readOnly;
  }

  std::vector<ControlRecord> Records(std::string_view controlFile) {
    std::vector<ControlRecord> records;
    for (const std::string& line : test::SplitCrLfLines(ReadOs2File(controlFile))) {
      ControlRecord record;
      if (ParseControlLine(line, record) > 0) records.push_back(record);
    }
    return records;
  }

  std::vector<std::string> ArchiveFiles() { return ListNames(kArchive); }

  // An empty desktop directory: a backup needs one to be found.
  void GiveEmptyDesktop() {
    MakeOs2Dir("C:\\DESK");
    settings.SetDesktopDirectory("C:\\DESK");
  }

  WorkplaceSettings settings;
  ProgressQueue window;
};

// A\B, A\C with f in A and g in B: the exact files of the set.
TEST_F(ImageBackupTest, SmallTreeGivesTheExactControlFileAndScript) {
  MakeOs2Dir("C:\\A");
  MakeOs2Dir("C:\\A\\B");
  MakeOs2Dir("C:\\A\\C");
  WriteOs2File("C:\\A\\f", "contents of f");
  WriteOs2File("C:\\A\\B\\g", "g");
  test::SetAttributes("C:\\A\\f", FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED);
  ULONG nextHandle = 0x30001;
  SetObjectHandleQuery([&](std::string_view) { return nextHandle++; });
  settings.SetDesktopDirectory("C:\\A");

  ASSERT_EQ(BackupImage(settings, 1), 0u);

  ASSERT_EQ(RecordedSize("C:\\A\\f"), 512u);  // the drive's allocation unit
  EXPECT_EQ(ReadOs2File("C:\\ARCHIVE\\R0000000.CTL"),
            "DESKTOP \"C:\\A\"\r\n"
            "USERPROFILE \"\"\r\n"
            "SYSTEMPROFILE \"\"\r\n"
            "CONFIGSYS \"C:\\CONFIG.SYS\"\r\n"
            "DIR        10,   30001,\"C:\\A\" \r\n"
            "DIR        10,   30002,\"C:\\A\\B\" \r\n"
            "FILE       20,     512,\"00000000.DAT\",\"C:\\A\\B\\g\",       0 \r\n"
            "DIR        10,   30003,\"C:\\A\\C\" \r\n"
            "FILE       23,     512,\"00000001.DAT\",\"C:\\A\\f\",       0 \r\n");

  const std::string expectedScript =
      "IF %1.==. GOTO ERROR\r\n"
      "IF NOT EXIST \"C:\\A\" MD \"C:\\A\"\r\n"
      "IF NOT EXIST \"C:\\A\\B\" MD \"C:\\A\\B\"\r\n"
      "@ECHO Restoring \"C:\\A\\B\\g\" \r\n"
      "C:\\OS2\\ATTRIB \"C:\\A\\B\\g\" -R -S -H \r\n"
      "COPY \"%1\\00000000.DAT\" \"C:\\A\\B\\g\" /V /F >NUL\r\n"
      "C:\\OS2\\ATTRIB \"C:\\A\\B\\g\"  +A \r\n"
      "IF NOT EXIST \"C:\\A\\C\" MD \"C:\\A\\C\"\r\n"
      "@ECHO Restoring \"C:\\A\\f\" \r\n"
      "C:\\OS2\\ATTRIB \"C:\\A\\f\" -R -S -H \r\n"
      "COPY \"%1\\00000001.DAT\" \"C:\\A\\f\" /V /F >NUL\r\n"
      "C:\\OS2\\ATTRIB \"C:\\A\\f\"  +R +H +A \r\n"
      "GOTO END\r\n"
      ":ERROR\r\n"
      "ECHO Specify the backup directory on the command line\r\n"
      "PAUSE\r\n"
      ":END\r\n"
      "EXIT\r\n";
  EXPECT_EQ(ReadOs2File("C:\\ARCHIVE\\R0000000.CMD"), expectedScript);

  // Items without attributes gave their data file numbers back.
  EXPECT_EQ(settings.NextDataFileNumber(), 2);
  EXPECT_EQ(ArchiveFiles(), (std::vector<std::string>{"00000000.DAT", "00000001.DAT", "R0000000.CMD", "R0000000.CTL"}));
  EXPECT_EQ(ReadOs2File("C:\\ARCHIVE\\00000001.DAT"), "contents of f");
  EXPECT_EQ(test::QueryStatus("C:\\ARCHIVE\\00000001.DAT").attrFile, kDataFileAttributes);

  std::vector<std::string> reported = Reported();
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), "Initiated Workplace Image Backup\n");
  EXPECT_EQ(reported.back(), "Completed Workplace Image Backup\n");
  EXPECT_TRUE(WasReported(reported, "Backup dir C:\\A\\B"));
  EXPECT_TRUE(WasReported(reported, "Backup file C:\\A\\B\\g"));
  EXPECT_EQ(settings.OperationAnchor(), 0u);
}

TEST_F(ImageBackupTest, StopAfterTheTreeLeavesNothingOfTheSet) {
  MakeOs2Dir("C:\\Desktop");
  MakeOs2Dir("C:\\Desktop\\Sub");
  WriteOs2File("C:\\Desktop\\Sub\\file", "x");
  ASSERT_NO_FATAL_FAILURE(test::SetEas("C:\\Desktop\\Sub", {MakeEa(".LONGNAME", "long")}));
  WriteOs2File("C:\\ARCHIVE\\00000004.DAT", "of another set");
  SetObjectHandleQuery([](std::string_view) {
    RequestStop();  // pressed while the tree is walked: seen before the profiles
    return 0x30000u;
  });
  settings.SetDesktopDirectory("C:\\Desktop");
  settings.SetUserProfile(os2::test::kRunningUserProfile);

  EXPECT_EQ(BackupImage(settings, 1), 0u);
  EXPECT_EQ(ArchiveFiles(), std::vector<std::string>{"00000004.DAT"});
  std::vector<std::string> reported = Reported();
  EXPECT_TRUE(WasReported(reported, "Cleaning up backup directory..."));
  EXPECT_FALSE(WasReported(reported, "Completed Workplace Image Backup"));
  EXPECT_FALSE(WasReported(reported, "Backup file C:\\OS2\\OS2.INI"));
}

TEST_F(ImageBackupTest, StopBeforeAnAdditionalFileDeletesTheSet) {
  GiveEmptyDesktop();
  WriteOs2File("C:\\CONFIG.SYS", "REM\r\n");
  settings.AppendAdditionalFile("C:\\CONFIG.SYS");
  RequestStop();
  EXPECT_EQ(BackupImage(settings, 1), 0u);
  EXPECT_TRUE(ArchiveFiles().empty());
}

TEST_F(ImageBackupTest, AdditionalFileInAMissingDirectoryAbortsTheBackup) {
  WriteOs2File("C:\\CONFIG.SYS", "REM\r\n");
  settings.AppendAdditionalFile("C:\\CONFIG.SYS");
  settings.AppendAdditionalFile("C:\\NOWHERE\\*.TXT");
  EXPECT_EQ(BackupImage(settings, 1), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(ArchiveFiles().empty());
  EXPECT_TRUE(WasReported(Reported(), "Program Error 3 occurred"));
}

// Files filled ahead of the one that fails: the backup reports up to the
// failing file, as a copy of one file after the other does, and none of
// the data files filled ahead is left behind.
TEST_F(ImageBackupTest, AFileFailingAmongManyEndsTheBackupAtItsOwnReport) {
  GiveEmptyDesktop();
  MakeOs2Dir("C:\\DATA");
  for (int i = 0; i < 150; ++i) WriteOs2File("C:\\DATA\\F" + std::to_string(100 + i), "file " + std::to_string(i));
  HFILE held = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\DATA\\F140", &held, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYREADWRITE),
            0u);
  settings.AppendAdditionalFile("C:\\DATA\\*.*");

  EXPECT_EQ(BackupImage(settings, 1), ERROR_SHARING_VIOLATION);
  DosClose(held);

  std::vector<std::string> fileReports;
  for (const std::string& text : Reported())
    if (text.starts_with("Backup file ") || text.starts_with("Program Error")) fileReports.push_back(text);
  ASSERT_GE(fileReports.size(), 2u);
  EXPECT_EQ(fileReports[fileReports.size() - 2], "Backup file C:\\DATA\\F140\n");
  EXPECT_EQ(fileReports.back(), "Program Error 32 occurred\n");
  EXPECT_TRUE(ArchiveFiles().empty());
}

TEST_F(ImageBackupTest, SpecificationMatchingNothingAddsNothing) {
  GiveEmptyDesktop();
  MakeOs2Dir("C:\\EMPTY");
  settings.AppendAdditionalFile("C:\\EMPTY\\*.TXT");
  ASSERT_EQ(BackupImage(settings, 1), 0u);
  std::vector<ControlRecord> records = Records("C:\\ARCHIVE\\R0000000.CTL");
  EXPECT_EQ(records.size(), 3u);  // the DESKTOP and CONFIGSYS headers, the desktop's DIR record
  EXPECT_TRUE(WasReported(Reported(), "Completed Workplace Image Backup"));
}

TEST_F(ImageBackupTest, OneGenerationKeepsOnlyTheNewSet) {
  GiveEmptyDesktop();
  WriteOs2File("C:\\CONFIG.SYS", "REM\r\n");
  settings.AppendAdditionalFile("C:\\CONFIG.SYS");
  settings.SetMaxGenerations(1);
  ASSERT_EQ(BackupImage(settings, 1), 0u);
  ASSERT_EQ(BackupImage(settings, 1), 0u);
  EXPECT_EQ(ArchiveFiles(), (std::vector<std::string>{"00000001.DAT", "R0000001.CMD", "R0000001.CTL"}));
}

// A record that cannot be written leaves its data file unnamed in the
// control file, where deleting the set would never find it.
TEST_F(ImageBackupTest, FailedRecordWriteGivesItsDataFileBack) {
  MakeOs2Dir("C:\\DATA");
  WriteOs2File("C:\\DATA\\f", "contents of f");
  ASSERT_EQ(OpenArchiveSet(settings), 0u);
  const HFILE readOnly = ReadOnlyHandle();
  const HFILE control = settings.ControlFileHandle();
  settings.SetControlFileHandle(readOnly);  // every write of a record fails

  EXPECT_NE(BackupFiles(settings, "C:\\DATA\\*.*", ObjectHandles::Without, std::nullopt), 0u);
  EXPECT_TRUE(ListNames(kArchive, "*.DAT").empty());

  settings.SetControlFileHandle(control);
  DosClose(readOnly);
  DeleteArchiveSet(settings, 0, *settings.ControlFileName());
}

// Records are written in pieces, not one by one: each folder's reach the
// working control file once the folder is done (a backup killed later
// leaves none of its data files unnamed), and a piece that cannot be
// written in the middle of a large folder still gives back the data files
// of the records it lost.
TEST_F(ImageBackupTest, RecordsReachTheWorkingFileByFolderAndALostPieceGivesItsDataFilesBack) {
  MakeOs2Dir("C:\\DATA");
  WriteOs2File("C:\\DATA\\f", "contents of f");
  ASSERT_EQ(OpenArchiveSet(settings), 0u);
  const std::string workingFile = WorkingControlFilePath(*settings.ControlFileName());
  ASSERT_EQ(BackupFiles(settings, "C:\\DATA\\*.*", ObjectHandles::Without, std::nullopt), 0u);
  std::vector<ControlRecord> records = Records(workingFile);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].path, "C:\\DATA\\f");

  // Enough long names in one folder for its records to outgrow a piece.
  const std::string folder = "C:\\MANY" + std::string(180, 'x');
  MakeOs2Dir(folder);
  const size_t recordSize = FileRecord(0x20, 20, "00000000.DAT", folder + "\\file 000", 0).size();
  const int files = static_cast<int>(kSetTextPiece / recordSize) + 20;
  for (int i = 0; i < files; ++i) WriteOs2File(folder + "\\file " + std::to_string(1000 + i), "x");
  const HFILE readOnly = ReadOnlyHandle();
  const HFILE control = settings.ControlFileHandle();
  settings.SetControlFileHandle(readOnly);
  EXPECT_NE(BackupFiles(settings, folder + "\\*.*", ObjectHandles::Without, std::nullopt), 0u);
  // Only the data file of C:\DATA\f, which the working file names, is left.
  EXPECT_EQ(ListNames(kArchive, "*.DAT").size(), 1u);

  settings.SetControlFileHandle(control);
  DosClose(readOnly);
  DeleteArchiveSet(settings, 0, *settings.ControlFileName());
  EXPECT_TRUE(ListNames(kArchive, "*.DAT").empty());
}

// A data file is a copy as DosCopy makes it, its item's EAs included (a
// restore falls back on them when the EA data file is damaged); a data file
// without EAs is one host file, its read-only and archive bits need no
// companion.
TEST_F(ImageBackupTest, DataFilesCarryTheirItemsEasAndNeedNoCompanionOtherwise) {
  GiveEmptyDesktop();
  WriteOs2File("C:\\DESK\\noted", "with notes");
  ASSERT_NO_FATAL_FAILURE(test::SetEas("C:\\DESK\\noted", {MakeEa(".SUBJECT", "notes")}));
  ASSERT_EQ(BackupImage(settings, 1), 0u);

  std::vector<std::string> hostNames;
  for (const auto& entry : std::filesystem::directory_iterator(prefix.DriveDir('C') / "ARCHIVE"))
    hostNames.push_back(entry.path().filename().string());
  std::sort(hostNames.begin(), hostNames.end());
  EXPECT_EQ(hostNames, (std::vector<std::string>{"00000000.DAT", "00000000.DAT:ea", "00000001.DAT", "R0000000.CMD",
                                                  "R0000000.CTL"}));
  const FILESTATUS4 contents = test::QueryStatus("C:\\ARCHIVE\\00000000.DAT");
  EXPECT_EQ(contents.attrFile, kDataFileAttributes);
  EXPECT_GT(contents.cbList, 4u);
  EXPECT_EQ(test::QueryStatus("C:\\ARCHIVE\\00000001.DAT").attrFile, kDataFileAttributes);
  EXPECT_EQ(ReadOs2File("C:\\ARCHIVE\\00000000.DAT"), "with notes");
}

// The files of a folder get their numbers when they are queued and their
// names on a thread of their own. A number whose name turns out taken (by
// folders here, which the scan for the highest number leaves out, as it
// would be by another station) sends its file to the next free name on the
// backup's own thread; every record names a data file of its own, whole,
// and no data file is left that no record names.
TEST_F(ImageBackupTest, FilesWhoseNumbersTurnOutTakenTakeFreeNamesAndLeaveNothingOver) {
  GiveEmptyDesktop();
  MakeOs2Dir("C:\\ARCHIVE\\00000000.DAT");
  MakeOs2Dir("C:\\ARCHIVE\\00000002.dat");
  for (int i = 0; i < 6; ++i) WriteOs2File("C:\\DESK\\F" + std::to_string(i), "file " + std::to_string(i));
  ASSERT_NO_FATAL_FAILURE(test::SetEas("C:\\DESK\\F1", {MakeEa(".SUBJECT", "first notes")}));
  ASSERT_NO_FATAL_FAILURE(test::SetEas("C:\\DESK\\F4", {MakeEa(".SUBJECT", "second notes")}));
  ASSERT_EQ(BackupImage(settings, 1), 0u);

  std::vector<std::string> named;
  int desktopFiles = 0, desktopEas = 0;
  for (const ControlRecord& record : Records("C:\\ARCHIVE\\R0000000.CTL")) {
    if (record.id != kControlFile && record.id != kControlEa) continue;
    named.push_back(os2::dos::UpperName(record.dataFile));
    const std::string dataFile = std::string(kArchive) + "\\" + record.dataFile;
    if (!record.path.starts_with("C:\\DESK\\")) continue;
    if (record.id == kControlFile) {
      ++desktopFiles;
      EXPECT_EQ(ReadOs2File(dataFile), ReadOs2File(record.path)) << record.path;
    } else {
      ++desktopEas;
      EXPECT_EQ(test::QueryStatus(dataFile).cbFile, record.size) << record.path;
    }
  }
  EXPECT_EQ(desktopFiles, 6);
  EXPECT_EQ(desktopEas, 2);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end()) << "a data file named twice";
  EXPECT_EQ(std::count(named.begin(), named.end(), "00000000.DAT"), 0);
  EXPECT_EQ(std::count(named.begin(), named.end(), "00000002.DAT"), 0);
  std::vector<std::string> dataFiles;
  for (const std::string& name : ListNames(kArchive, "*.DAT")) dataFiles.push_back(os2::dos::UpperName(name));
  std::sort(dataFiles.begin(), dataFiles.end());
  EXPECT_EQ(dataFiles, named);
}

TEST_F(ImageBackupTest, MissingArchiveLocationIsReportedAsAFailure) {
  settings.SetArchiveLocation("C:\\GONE");
  EXPECT_EQ(BackupImage(settings, 1), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(WasReported(Reported(), "Program Error 2 occurred"));
}

TEST_F(ImageBackupTest, PathsWithACommaAreRecorded) {
  MakeOs2Dir("C:\\Desk, top");
  MakeOs2Dir("C:\\Desk, top\\Letters, 1996");
  WriteOs2File("C:\\Desk, top\\Letters, 1996\\inside", "x");
  WriteOs2File("C:\\Desk, top\\a,b.txt", "y");
  settings.SetDesktopDirectory("C:\\Desk, top");

  ASSERT_EQ(BackupImage(settings, 1), 0u);
  std::vector<std::string> paths;
  for (const ControlRecord& record : Records("C:\\ARCHIVE\\R0000000.CTL")) paths.push_back(record.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Desk, top", "C:\\CONFIG.SYS", "C:\\Desk, top",
                                             "C:\\Desk, top\\Letters, 1996", "C:\\Desk, top\\Letters, 1996\\inside",
                                             "C:\\Desk, top\\a,b.txt"}));
  std::vector<std::string> reported = Reported();
  EXPECT_FALSE(WasReported(reported, "Error 123 occurred on line 2664"));
  EXPECT_FALSE(WasReported(reported, "Error 123 occurred on line 2454"));
  EXPECT_TRUE(WasReported(reported, "Completed Workplace Image Backup"));
}

TEST_F(ImageBackupTest, DesktopWithBlanksReadsBackWhole) {
  MakeOs2Dir("C:\\My Desktop");
  settings.SetDesktopDirectory("C:\\My Desktop");
  ASSERT_EQ(BackupImage(settings, 1), 0u);
  ControlRecord record;
  ASSERT_EQ(ParseControlLine(test::SplitCrLfLines(ReadOs2File("C:\\ARCHIVE\\R0000000.CTL"))[0], record),
            kControlDesktop);
  EXPECT_EQ(record.path, "C:\\My Desktop");
}

TEST_F(ImageBackupTest, LoggingReportsDataFilesGivenBackWithTheStationName) {
  GiveEmptyDesktop();
  WriteOs2File("C:\\CONFIG.SYS", "REM\r\n");
  settings.AppendAdditionalFile("C:\\CONFIG.SYS");
  settings.SetLogFile("C:\\WDDESK.LOG");
  SetStationName("STATION7");
  ASSERT_EQ(BackupImage(settings, 1), 0u);
  SetStationName("");
  std::vector<std::string> reported = Reported();
  EXPECT_TRUE(WasReported(reported, "Data file  00000000.DAT allocated"));
  EXPECT_TRUE(WasReported(reported, "Data file  00000001.DAT allocated"));
  EXPECT_TRUE(WasReported(reported, "File 00000001.DAT not used"));
  const std::string log = ReadOs2File("C:\\WDDESK.LOG");
  EXPECT_NE(log.find(",STATION7,,Initiated Workplace Image Backup"), std::string::npos) << log;
  EXPECT_NE(log.find(",STATION7,,File 00000001.DAT not used"), std::string::npos);
  EXPECT_EQ(settings.NextDataFileNumber(), 1);
}

// A few hundred files and directories with attributes and extended
// attributes, the running profiles and an additional file: every record is
// checked against its source.
TEST_F(ImageBackupTest, GeneratedDesktopIsSavedItemByItem) {
  struct Item {
    BOOL directory;
    std::string contents;
    ULONG attributes;
    EaSet eas;
  };
  std::map<std::string, Item> source;  // by upper-case path
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string desktop = "C:\\Desktop";
  std::vector<std::string> directories = {desktop};
  MakeOs2Dir(desktop);
  source[upper(desktop)] = {TRUE, "", FILE_DIRECTORY, {}};
  for (int d = 0; d < 12; ++d) {
    std::string parent = directories[static_cast<size_t>(d / 3)];
    std::string dir = parent + "\\Folder " + std::to_string(d);
    MakeOs2Dir(dir);
    EaSet eas;
    if (d % 2 == 0) eas = {MakeEa(".LONGNAME", "Folder number " + std::to_string(d)), MakeEa(".CLASSINFO", std::string(40, 'c'))};
    if (!eas.empty()) {
      ASSERT_NO_FATAL_FAILURE(test::SetEas(dir, eas));
    }
    source[upper(dir)] = {TRUE, "", FILE_DIRECTORY, eas};
    directories.push_back(dir);
  }
  const ULONG attributeCycle[] = {FILE_ARCHIVED, FILE_READONLY, FILE_HIDDEN | FILE_ARCHIVED, FILE_SYSTEM,
                                  FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED, 0};
  int serial = 0;
  for (const std::string& dir : directories) {
    for (int f = 0; f < 25; ++f, ++serial) {
      std::string path = dir + "\\file " + std::to_string(f) + ".dat";
      std::string contents(static_cast<size_t>(serial * 37 % 3000), static_cast<char>('a' + serial % 26));
      contents += "#" + std::to_string(serial);
      WriteOs2File(path, contents);
      EaSet eas;
      if (serial % 3 == 0) eas.push_back(MakeEa(".SUBJECT", "subject " + std::to_string(serial)));
      if (serial % 5 == 0) eas.push_back(MakeEa("BIG", std::string(2000 + serial, 'v'), os2::dos::FEA_NEEDEA));
      if (!eas.empty()) {
        ASSERT_NO_FATAL_FAILURE(test::SetEas(path, eas));
      }
      const ULONG attributes = attributeCycle[serial % 6];
      test::SetAttributes(path, attributes);
      source[upper(path)] = {FALSE, contents, attributes, eas};
    }
  }
  WriteOs2File("C:\\CONFIG.SYS", "SET USER_INI=C:\\OS2\\OS2.INI\r\n");
  source[upper("C:\\CONFIG.SYS")] = {FALSE, "SET USER_INI=C:\\OS2\\OS2.INI\r\n", FILE_ARCHIVED, {}};
  std::map<std::string, ULONG> expectedHandles;
  ULONG nextHandle = 0x30100;
  SetObjectHandleQuery([&](std::string_view path) {
    expectedHandles[upper(std::string(path))] = nextHandle;
    return nextHandle++;
  });
  settings.SetDesktopDirectory(desktop);
  settings.SetUserProfile(os2::test::kRunningUserProfile);
  settings.SetSystemProfile(os2::test::kRunningSystemProfile);
  settings.AppendAdditionalFile("C:\\CONFIG.SYS");

  ASSERT_EQ(BackupImage(settings, 1), 0u);

  const std::string controlText = ReadOs2File("C:\\ARCHIVE\\R0000000.CTL");
  const std::vector<std::string> lines = test::SplitCrLfLines(controlText);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "DESKTOP \"C:\\Desktop\"");
  EXPECT_EQ(lines[1], "USERPROFILE \"C:\\OS2\\OS2.INI\"");
  EXPECT_EQ(lines[2], "SYSTEMPROFILE \"C:\\OS2\\OS2SYS.INI\"");
  EXPECT_EQ(lines[3], "CONFIGSYS \"C:\\CONFIG.SYS\"");

  std::set<std::string> seen, dataFiles;
  std::string expectedScript = ScriptFirstLine();
  std::string lastItem;
  BOOL lastItemHasEas = FALSE;
  std::vector<std::string> profileDataFiles;
  for (size_t i = 4; i < lines.size(); ++i) {
    ControlRecord record;
    const LONG id = ParseControlLine(lines[i], record);
    ASSERT_GT(id, 0) << lines[i];
    const std::string key = upper(record.path);
    if (id == kControlEa) {
      ASSERT_EQ(key, lastItem) << "EA record must follow its item: " << lines[i];
      ASSERT_TRUE(lastItemHasEas) << lines[i];
      lastItemHasEas = FALSE;
      EXPECT_TRUE(dataFiles.insert(record.dataFile).second) << lines[i];
      const std::string dataPath = JoinPath(kArchive, record.dataFile);
      const std::string block = ReadOs2File(dataPath);
      EXPECT_EQ(record.size, block.size());
      EaSet stored;
      ASSERT_EQ(os2::dos::DecodeFea2List(test::Bytes(block), stored), 0u) << lines[i];
      const EaSet& expected = source.at(key).eas;
      ASSERT_EQ(stored.size(), expected.size()) << lines[i];
      for (size_t e = 0; e < expected.size(); ++e) {
        EXPECT_EQ(stored[e].name, expected[e].name);
        EXPECT_EQ(stored[e].flags, expected[e].flags);
        EXPECT_EQ(stored[e].value, expected[e].value);
      }
      EXPECT_EQ(test::QueryStatus(dataPath).attrFile, kDataFileAttributes);
      expectedScript += ScriptEaLine('C', record.path, record.dataFile);
      continue;
    }
    ASSERT_FALSE(lastItemHasEas) << "missing EA record before " << lines[i];
    EXPECT_TRUE(seen.insert(key).second) << "recorded twice: " << lines[i];
    lastItem = key;
    if (id == kControlDir) {
      ASSERT_TRUE(source.count(key)) << lines[i];
      const Item& item = source.at(key);
      EXPECT_TRUE(item.directory);
      EXPECT_EQ(record.attributes, FILE_DIRECTORY);
      EXPECT_EQ(record.objectHandle, expectedHandles.at(key));
      // Pre-order: the parent was recorded before.
      if (key != upper(desktop)) {
        EXPECT_TRUE(seen.count(key.substr(0, key.rfind('\\')))) << lines[i];
      }
      lastItemHasEas = !item.eas.empty();
      expectedScript += ScriptDirLine(record.path);
      continue;
    }
    ASSERT_EQ(id, kControlFile);
    EXPECT_TRUE(dataFiles.insert(record.dataFile).second) << lines[i];
    const std::string dataPath = JoinPath(kArchive, record.dataFile);
    EXPECT_EQ(test::QueryStatus(dataPath).attrFile, kDataFileAttributes);
    EXPECT_EQ(record.objectHandle, 0u);
    EXPECT_EQ(record.size, RecordedSize(record.path));
    expectedScript += ScriptFileLines('C', record.path, record.dataFile, record.attributes);
    if (key == upper(os2::test::kRunningUserProfile) || key == upper(os2::test::kRunningSystemProfile)) {
      profileDataFiles.push_back(dataPath);
      EXPECT_EQ(record.attributes, test::QueryStatus(record.path).attrFile);
      continue;
    }
    ASSERT_TRUE(source.count(key)) << lines[i];
    const Item& item = source.at(key);
    EXPECT_FALSE(item.directory);
    EXPECT_EQ(record.attributes, item.attributes) << lines[i];
    EXPECT_EQ(ReadOs2File(dataPath), item.contents) << lines[i];
    // A directory's files come after all of its subdirectories: no DIR
    // below the file's own directory may follow.
    lastItemHasEas = !item.eas.empty();
  }
  EXPECT_FALSE(lastItemHasEas);
  for (const auto& [key, item] : source) EXPECT_TRUE(seen.count(key)) << "not recorded: " << key;
  expectedScript += ScriptTrailer();
  EXPECT_EQ(ReadOs2File("C:\\ARCHIVE\\R0000000.CMD"), expectedScript);

  // Each directory's files follow the records of its whole subtree.
  std::vector<std::string> order;
  for (size_t i = 4; i < lines.size(); ++i) {
    ControlRecord record;
    if (ParseControlLine(lines[i], record) != kControlEa) order.push_back(upper(record.path));
  }
  for (size_t i = 0; i < order.size(); ++i) {
    if (source.count(order[i]) && !source.at(order[i]).directory) {
      const std::string parent = order[i].substr(0, order[i].rfind('\\'));
      for (size_t j = i + 1; j < order.size(); ++j)
        if (source.count(order[j]) && source.at(order[j]).directory) {
          EXPECT_NE(order[j].rfind(parent + "\\", 0), 0u) << order[j] << " after " << order[i];
        }
    }
  }

  // The profiles' data files are fresh profiles holding the running entries.
  ASSERT_EQ(profileDataFiles.size(), 2u);
  const char* expectedValue[] = {"user", "system"};
  for (size_t p = 0; p < 2; ++p) {
    HINI hini = PrfOpenProfile(0, profileDataFiles[p].c_str());
    ASSERT_NE(hini, 0u) << profileDataFiles[p];
    char value[32] = {};
    PrfQueryProfileString(hini, "PM_Test", "Profile", "", value, sizeof value);
    EXPECT_STREQ(value, expectedValue[p]);
    PrfCloseProfile(hini);
  }

  // Every data file of the location is named by the set, and no other file is there.
  std::vector<std::string> files = ArchiveFiles();
  EXPECT_EQ(files.size(), dataFiles.size() + 2);
  for (const std::string& name : files)
    if (name.size() == 12 && name.substr(8) == ".DAT") {
      EXPECT_TRUE(dataFiles.count(name)) << name;
    }
}

}  // namespace
}  // namespace wddesk
