// DosCopy, DosMove, DosDelete, DosCreateDir, DosDeleteDir: data, attribute
// bits and EAs travel together, companions never stay behind, and drive
// faults stop every change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "dos/companion.h"
#include "dos/dos.h"
#include "dos/file_copy.h"
#include "dos/paths.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

class FileOpsTest : public os2::test::PrefixTest {
 protected:
  fs::path C(const fs::path& relative = {}) const { return prefix.DriveDir('C') / relative; }

  void MakeFile(const fs::path& relative, std::string_view contents, ULONG attributes = FILE_ARCHIVED,
                EaSet eas = {}) const {
    prefix.WriteHostFile("drives/C" / relative, contents);
    SetMeta(C(relative), false, attributes, std::move(eas));
  }
  static void SetMeta(const fs::path& host, bool directory, ULONG attributes, EaSet eas = {}) {
    ObjectMeta meta{attributes, std::move(eas)};
    ASSERT_EQ(WriteMeta(host, directory, meta), NO_ERROR);
  }
  static ObjectMeta Meta(const fs::path& host) {
    ObjectMeta meta;
    EXPECT_EQ(ReadMeta(host, fs::is_directory(host), meta), NO_ERROR);
    return meta;
  }
  std::string Contents(const fs::path& relative) const { return prefix.ReadHostFile("drives/C" / relative); }

  // Every companion on the drives whose object is gone.
  std::set<std::string> OrphanCompanions() const {
    std::set<std::string> orphans;
    for (const auto& entry : fs::recursive_directory_iterator(prefix.dir() / "drives")) {
      std::string name = entry.path().filename().string();
      if (!IsCompanionName(name) || name == ":ea") continue;
      fs::path object = entry.path().parent_path() / name.substr(0, name.size() - 3);
      if (!fs::exists(object)) orphans.insert(entry.path().string());
    }
    return orphans;
  }

  static EaSet SomeEas(std::string_view text) { return {{0, ".SUBJECT", MakeAsciiEaValue(text)}}; }
};

// --- DosCopy --------------------------------------------------------------------
TEST_F(FileOpsTest, CopyKeepsDataDatesAttributesAndEas) {
  MakeFile("SRC.DAT", "payload", FILE_HIDDEN | FILE_READONLY, SomeEas("copied"));
  const auto sourceTime = fs::last_write_time(C("SRC.DAT")) - std::chrono::hours(48);
  fs::last_write_time(C("SRC.DAT"), sourceTime);

  ASSERT_EQ(DosCopy("C:\\SRC.DAT", "C:\\DST.DAT", 0), NO_ERROR);
  EXPECT_EQ(Contents("DST.DAT"), "payload");
  EXPECT_EQ(fs::last_write_time(C("DST.DAT")), sourceTime);
  ObjectMeta copied = Meta(C("DST.DAT"));
  EXPECT_EQ(copied.attributes, FILE_HIDDEN | FILE_READONLY | FILE_ARCHIVED);
  ASSERT_EQ(copied.eas.size(), 1u);
  EXPECT_EQ(copied.eas[0].value, SomeEas("copied")[0].value);

  // The copy is read-only too: replacing it fails, with or without DCPY_EXISTING.
  EXPECT_EQ(DosCopy("C:\\SRC.DAT", "C:\\DST.DAT", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCopy("C:\\SRC.DAT", "C:\\DST.DAT", DCPY_EXISTING), ERROR_ACCESS_DENIED);
}

TEST_F(FileOpsTest, CopyOntoExistingFiles) {
  MakeFile("NEW.TXT", "new", FILE_ARCHIVED, SomeEas("source"));
  MakeFile("OLD.TXT", "old contents", 0, SomeEas("target"));
  EXPECT_EQ(DosCopy("C:\\NEW.TXT", "C:\\old.txt", 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Contents("OLD.TXT"), "old contents");

  ASSERT_EQ(DosCopy("C:\\NEW.TXT", "C:\\old.txt", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(Contents("OLD.TXT"), "new") << "replaced under its existing host name";
  EXPECT_FALSE(fs::exists(C("old.txt")));
  EXPECT_EQ(Meta(C("OLD.TXT")).eas[0].value, SomeEas("source")[0].value);

  MakeFile("LOG.TXT", "one,", 0, SomeEas("log"));
  ASSERT_EQ(DosCopy("C:\\NEW.TXT", "C:\\LOG.TXT", DCPY_APPEND), NO_ERROR);
  EXPECT_EQ(Contents("LOG.TXT"), "one,new");
  ObjectMeta appended = Meta(C("LOG.TXT"));
  EXPECT_EQ(appended.attributes, FILE_ARCHIVED);
  EXPECT_EQ(appended.eas[0].value, SomeEas("log")[0].value) << "appending keeps the target's EAs";
}

TEST_F(FileOpsTest, CopyErrors) {
  MakeFile("A.TXT", "data");
  fs::create_directories(C("DIR"));
  prefix.AddDrive('D', FileSystemType::FAT);
  EXPECT_EQ(DosCopy("C:\\MISSING.TXT", "C:\\B.TXT", 0), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosCopy("C:\\A.TXT", "C:\\DIR", DCPY_EXISTING), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCopy("C:\\A.TXT", "C:\\NODIR\\B.TXT", 0), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosCopy("C:\\A.TXT", "D:\\LONGFILENAME.TXT", 0), ERROR_FILENAME_EXCED_RANGE);
  // Onto itself: refused, and the data survives.
  EXPECT_EQ(DosCopy("C:\\A.TXT", "C:\\a.txt", DCPY_EXISTING), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCopy("C:\\A.TXT", "C:\\A.TXT", DCPY_APPEND), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Contents("A.TXT"), "data");
}

// CopyFileAs: DosCopy's copy, but with the bits given and an EA block set
// over the source's EAs, whether the target is new or replaced.
TEST_F(FileOpsTest, CopyAsGivesTheFinalBitsAndSetsTheBlockOverTheSourcesEas) {
  const EaSet source = {{0, ".SUBJECT", MakeAsciiEaValue("from the data file")},
                        {0, "KEPT", MakeAsciiEaValue("only the data file has it")}};
  const EaSet block = {{0, ".SUBJECT", MakeAsciiEaValue("from the block")},
                       {0, ".TYPE", MakeAsciiEaValue("Plain Text")}};
  MakeFile("00000001.DAT", "payload", FILE_READONLY | FILE_ARCHIVED, source);
  const auto sourceTime = fs::last_write_time(C("00000001.DAT")) - std::chrono::hours(48);
  fs::last_write_time(C("00000001.DAT"), sourceTime);
  MakeFile("OLD.TXT", "old contents", FILE_READONLY | FILE_SYSTEM, SomeEas("old"));

  for (const char* target : {"NEW.TXT", "OLD.TXT"}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(CopyFileAs("C:\\00000001.DAT", std::string("C:\\") + target, FILE_HIDDEN, EncodeFea2List(block)),
              NO_ERROR);
    EXPECT_EQ(Contents(target), "payload");
    EXPECT_EQ(fs::last_write_time(C(target)), sourceTime);
    const ObjectMeta copied = Meta(C(target));
    EXPECT_EQ(copied.attributes, FILE_HIDDEN) << "no archive bit added";
    ASSERT_EQ(copied.eas.size(), 3u);
    EXPECT_EQ(FindEa(copied.eas, ".SUBJECT")->value, block[0].value);
    EXPECT_EQ(FindEa(copied.eas, "KEPT")->value, source[1].value);
    EXPECT_EQ(FindEa(copied.eas, ".TYPE")->value, block[1].value);
  }
  // Without a block the copy has the source's EAs as they are.
  ASSERT_EQ(CopyFileAs("C:\\00000001.DAT", "C:\\PLAIN.TXT", FILE_ARCHIVED, {}), NO_ERROR);
  EXPECT_EQ(Meta(C("PLAIN.TXT")).eas.size(), 2u);
  EXPECT_EQ(Meta(C("PLAIN.TXT")).attributes, FILE_ARCHIVED);
}

// A copy that makes its target writes the bits and EAs in one step; a
// companion an earlier file of the name left behind never dresses it.
TEST_F(FileOpsTest, ANewCopysBitsAndEasReplaceACompanionLeftBehind) {
  MakeFile("00000001.DAT", "payload", FILE_READONLY | FILE_ARCHIVED, SomeEas("data file"));
  MakeFile("GONE.TXT", "x", FILE_SYSTEM, SomeEas("stale"));
  fs::remove(C("GONE.TXT"));  // its companion stays, as a crash leaves it
  ASSERT_TRUE(fs::exists(CompanionOf(C("GONE.TXT"))));

  struct Case {
    const char* target;
    bool asGiven;
  } cases[] = {{"GONE.TXT", true}, {"FRESH.TXT", true}, {"DOSCOPY.TXT", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string target = std::string("C:\\") + c.target;
    ASSERT_EQ(c.asGiven ? CopyFileAs("C:\\00000001.DAT", target, FILE_HIDDEN, {})
                        : DosCopy("C:\\00000001.DAT", target, 0),
              NO_ERROR);
    const ObjectMeta copied = Meta(C(c.target));
    EXPECT_EQ(copied.attributes, c.asGiven ? FILE_HIDDEN : FILE_READONLY | FILE_ARCHIVED);
    ASSERT_EQ(copied.eas.size(), 1u);
    EXPECT_EQ(copied.eas[0].value, SomeEas("data file")[0].value);
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryPathInfo(target, FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.attrFile, copied.attributes);
  }
  // The bits of a copied file change as any file's do.
  FILESTATUS3 status{};
  status.attrFile = FILE_NORMAL;
  ASSERT_EQ(DosSetPathInfo("C:\\FRESH.TXT", FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
  EXPECT_EQ(Meta(C("FRESH.TXT")).attributes, FILE_NORMAL);
  EXPECT_EQ(Meta(C("FRESH.TXT")).eas.size(), 1u);
}

TEST_F(FileOpsTest, CopyAsFailsBeforeWritingAndLeavesNoFileBehind) {
  MakeFile("00000001.DAT", "payload", FILE_ARCHIVED, SomeEas("data"));
  MakeFile("OLD.TXT", "old contents", FILE_ARCHIVED, SomeEas("old"));
  fs::create_directories(C("DIR"));
  Bytes badName = EncodeFea2List({{0, "BAD?NAME", MakeAsciiEaValue("x")}});
  Bytes cut = EncodeFea2List(SomeEas("block"));
  cut.resize(cut.size() - 3);
  const EaSet tooBig = {{0, "A", Bytes(40000)}, {0, "B", Bytes(40000)}};
  const struct {
    const char* what;
    const char* source;
    const char* target;
    Bytes eas;
    APIRET expected;
  } cases[] = {
      {"a bad EA name", "C:\\00000001.DAT", "C:\\NEW.TXT", badName, ERROR_INVALID_EA_NAME},
      {"a block cut short", "C:\\00000001.DAT", "C:\\OLD.TXT", cut, ERROR_EA_LIST_INCONSISTENT},
      {"EAs that do not fit", "C:\\00000001.DAT", "C:\\NEW.TXT", EncodeFea2List(tooBig), ERROR_EAS_DIDNT_FIT},
      {"a missing source", "C:\\MISSING.DAT", "C:\\NEW.TXT", {}, ERROR_FILE_NOT_FOUND},
      {"a directory as source", "C:\\DIR", "C:\\NEW.TXT", {}, ERROR_ACCESS_DENIED},
      {"a directory as target", "C:\\00000001.DAT", "C:\\DIR", {}, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CopyFileAs(c.source, c.target, FILE_ARCHIVED, c.eas), c.expected);
    EXPECT_FALSE(fs::exists(C("NEW.TXT")));
    EXPECT_EQ(Contents("OLD.TXT"), "old contents");
    EXPECT_EQ(Meta(C("OLD.TXT")).eas[0].value, SomeEas("old")[0].value);
    EXPECT_EQ(OrphanCompanions(), std::set<std::string>{});
  }
}

// The copy between resolved folders answers as the copy by paths: a new
// target and one it replaces, names in another case on the host, and the
// failures, each leaving no file behind.
TEST_F(FileOpsTest, CopyAsBetweenResolvedFoldersAnswersAsTheCopyByPaths) {
  MakeFile("ARC/00000001.DAT", "payload", FILE_READONLY | FILE_ARCHIVED, SomeEas("data file"));
  MakeFile("ARC/00000002.dat", "lower case", FILE_ARCHIVED);
  fs::create_directories(C("ARC/DIR"));
  MakeFile("OUT/Old.txt", "old contents", FILE_READONLY, SomeEas("old"));
  ResolvedPath archive, out;
  ASSERT_EQ(ResolvePath("C:\\ARC", archive), NO_ERROR);
  ASSERT_EQ(ResolvePath("C:\\OUT", out), NO_ERROR);
  const Bytes block = EncodeFea2List({{0, ".TYPE", MakeAsciiEaValue("Plain Text")}});
  const Bytes badName = EncodeFea2List({{0, "BAD?NAME", MakeAsciiEaValue("x")}});
  const struct {
    const char* source;
    const char* target;
    Bytes eas;
    APIRET expected;
    const char* hostTarget;  // the file it makes or replaces
    const char* contents;
  } cases[] = {
      {"00000001.DAT", "NEW.TXT", block, NO_ERROR, "NEW.TXT", "payload"},
      {"00000001.DAT", "OLD.TXT", block, NO_ERROR, "Old.txt", "payload"},
      {"00000002.DAT", "LOWER.TXT", {}, NO_ERROR, "LOWER.TXT", "lower case"},
      {"MISSING.DAT", "NONE.TXT", {}, ERROR_FILE_NOT_FOUND, "NONE.TXT", nullptr},
      {"DIR", "NONE.TXT", {}, ERROR_ACCESS_DENIED, "NONE.TXT", nullptr},
      {"00000001.DAT", "NONE.TXT", badName, ERROR_INVALID_EA_NAME, "NONE.TXT", nullptr},
      {"00000001.DAT", "BAD:NAME", {}, ERROR_INVALID_NAME, "BAD:NAME", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " onto " + c.target);
    EXPECT_EQ(CopyFileAs(archive, c.source, out, c.target, FILE_HIDDEN, c.eas), c.expected);
    const fs::path made = C("OUT") / c.hostTarget;
    if (!c.contents) {
      EXPECT_FALSE(fs::exists(made));
      continue;
    }
    EXPECT_EQ(Contents(fs::path("OUT") / c.hostTarget), c.contents);
    EXPECT_EQ(Meta(made).attributes, FILE_HIDDEN);
    EXPECT_EQ(FindEa(Meta(made).eas, ".TYPE") != nullptr, !c.eas.empty());
  }
  EXPECT_EQ(FindEa(Meta(C("OUT/Old.txt")).eas, ".SUBJECT")->value, SomeEas("data file")[0].value);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(C("OUT")))
    entries += !IsCompanionName(entry.path().filename().string());
  EXPECT_EQ(entries, 3u) << "NEW.TXT, Old.txt, LOWER.TXT";
  EXPECT_EQ(OrphanCompanions(), std::set<std::string>{});

  fs::remove_all(C("OUT"));
  EXPECT_EQ(CopyFileAs(archive, "00000001.DAT", out, "NEW.TXT", FILE_ARCHIVED, {}), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileOpsTest, CopyReadsFilesOthersWriteButNotOnesTheyDenyReading) {
  MakeFile("SHARED.LOG", "entries");
  HFILE writer = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\SHARED.LOG", &writer, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE),
            NO_ERROR);
  EXPECT_EQ(DosCopy("C:\\SHARED.LOG", "C:\\BACKUP.LOG", 0), NO_ERROR);
  EXPECT_EQ(Contents("BACKUP.LOG"), "entries");
  DosClose(writer);

  HFILE locker = 0;
  ASSERT_EQ(DosOpen("C:\\SHARED.LOG", &locker, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE),
            NO_ERROR);
  EXPECT_EQ(DosCopy("C:\\SHARED.LOG", "C:\\OTHER.LOG", 0), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(fs::exists(C("OTHER.LOG")));
  DosClose(locker);
}

TEST_F(FileOpsTest, CopyWholeTreesWithTheirCompanions) {
  MakeFile("SRC/a.txt", "A");
  MakeFile("SRC/Sub/b.txt", "B", FILE_HIDDEN, SomeEas("b"));
  fs::create_directories(C("SRC/Sub/Deep"));
  SetMeta(C("SRC/Sub"), true, FILE_SYSTEM, SomeEas("folder"));
  prefix.WriteHostFile("drives/C/SRC/invisible:name", "never seen");
  prefix.AddDrive('D');

  ASSERT_EQ(DosCopy("C:\\SRC", "D:\\DST", 0), NO_ERROR);
  const fs::path d = prefix.DriveDir('D');
  EXPECT_EQ(prefix.ReadHostFile("drives/D/DST/a.txt"), "A");
  EXPECT_EQ(prefix.ReadHostFile("drives/D/DST/Sub/b.txt"), "B");
  EXPECT_TRUE(fs::is_directory(d / "DST/Sub/Deep"));
  EXPECT_FALSE(fs::exists(d / "DST/invisible:name"));
  ObjectMeta file = Meta(d / "DST/Sub/b.txt");
  EXPECT_EQ(file.attributes, FILE_HIDDEN | FILE_ARCHIVED);
  EXPECT_EQ(file.eas[0].value, SomeEas("b")[0].value);
  ObjectMeta folder = Meta(d / "DST/Sub");
  EXPECT_EQ(folder.attributes, FILE_SYSTEM);
  EXPECT_EQ(folder.eas[0].value, SomeEas("folder")[0].value);

  EXPECT_EQ(DosCopy("C:\\SRC", "D:\\DST", 0), ERROR_ACCESS_DENIED);
  MakeFile("SRC/a.txt", "A2");
  ASSERT_EQ(DosCopy("C:\\SRC", "D:\\DST", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(prefix.ReadHostFile("drives/D/DST/a.txt"), "A2");
  EXPECT_EQ(DosCopy("C:\\SRC", "C:\\SRC\\Sub\\Again", 0), ERROR_ACCESS_DENIED) << "into its own subtree";
  EXPECT_TRUE(OrphanCompanions().empty());
}

// --- DosMove --------------------------------------------------------------------
TEST_F(FileOpsTest, MoveTakesTheCompanionAlong) {
  MakeFile("OLD.DAT", "x", FILE_HIDDEN, SomeEas("moved"));
  fs::create_directories(C("TO"));
  ASSERT_EQ(DosMove("C:\\OLD.DAT", "C:\\TO\\NEW.DAT"), NO_ERROR);
  EXPECT_FALSE(fs::exists(C("OLD.DAT")));
  EXPECT_FALSE(fs::exists(CompanionOf(C("OLD.DAT"))));
  ObjectMeta moved = Meta(C("TO/NEW.DAT"));
  EXPECT_EQ(moved.attributes, FILE_HIDDEN);
  EXPECT_EQ(moved.eas[0].value, SomeEas("moved")[0].value);

  fs::create_directories(C("FOLDER/Inner"));
  SetMeta(C("FOLDER"), true, FILE_HIDDEN, SomeEas("dir"));
  ASSERT_EQ(DosMove("C:\\FOLDER", "C:\\TO\\Renamed"), NO_ERROR);
  EXPECT_TRUE(fs::is_directory(C("TO/Renamed/Inner")));
  EXPECT_EQ(Meta(C("TO/Renamed")).attributes, FILE_HIDDEN);

  ASSERT_EQ(DosMove("C:\\TO\\new.dat", "C:\\TO\\New.Dat"), NO_ERROR) << "a case-only rename";
  EXPECT_TRUE(fs::exists(C("TO/New.Dat")));
  EXPECT_FALSE(fs::exists(C("TO/NEW.DAT")));
  EXPECT_EQ(Meta(C("TO/New.Dat")).attributes, FILE_HIDDEN);
  EXPECT_TRUE(OrphanCompanions().empty());
}

TEST_F(FileOpsTest, MoveErrors) {
  MakeFile("A.TXT", "a");
  MakeFile("B.TXT", "b");
  prefix.AddDrive('D');
  EXPECT_EQ(DosMove("C:\\A.TXT", "C:\\b.txt"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosMove("C:\\A.TXT", "D:\\A.TXT"), ERROR_NOT_SAME_DEVICE);
  EXPECT_EQ(DosMove("C:\\MISSING.TXT", "C:\\C.TXT"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosMove("C:\\NODIR\\A.TXT", "C:\\C.TXT"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Contents("B.TXT"), "b");

  HFILE open = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\A.TXT", &open, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
            NO_ERROR);
  EXPECT_EQ(DosMove("C:\\A.TXT", "C:\\C.TXT"), ERROR_SHARING_VIOLATION);
  DosClose(open);
  EXPECT_EQ(DosMove("C:\\A.TXT", "C:\\C.TXT"), NO_ERROR);
}

// An object without EAs keeps its bits without a companion (in the host's
// own extended attributes), and they go wherever the object goes.
TEST_F(FileOpsTest, BitsWithoutEasTravelWithTheirObjectAndNeedNoCompanion) {
  MakeFile("PLAIN.DAT", "data", FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED);
  EXPECT_FALSE(fs::exists(CompanionOf(C("PLAIN.DAT"))));
  ASSERT_EQ(DosCopy("C:\\PLAIN.DAT", "C:\\COPY.DAT", 0), NO_ERROR);
  ASSERT_EQ(DosMove("C:\\PLAIN.DAT", "C:\\MOVED.DAT"), NO_ERROR);
  for (const char* name : {"COPY.DAT", "MOVED.DAT"}) {
    EXPECT_EQ(Meta(C(name)).attributes, FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED) << name;
    EXPECT_FALSE(fs::exists(CompanionOf(C(name)))) << name;
  }
  // EAs added later bring a companion; the bits stay as they were.
  SetMeta(C("MOVED.DAT"), false, FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED, SomeEas("later"));
  EXPECT_TRUE(fs::exists(CompanionOf(C("MOVED.DAT"))));
  EXPECT_EQ(Meta(C("MOVED.DAT")).attributes, FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED);
  EXPECT_TRUE(OrphanCompanions().empty());
}

// A file with contents that a copy replaces is never seen half copied: the
// copy is made beside it and renamed over it, and only while nobody holds it.
TEST_F(FileOpsTest, CopyReplacesAFileWholeAndNotWhileItIsOpen) {
  MakeFile("NEW.SYS", std::string(100000, 'n'));
  MakeFile("CONFIG.SYS", "old contents");
  HFILE open = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\CONFIG.SYS", &open, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
            NO_ERROR);
  EXPECT_EQ(DosCopy("C:\\NEW.SYS", "C:\\CONFIG.SYS", DCPY_EXISTING), ERROR_SHARING_VIOLATION);
  DosClose(open);
  EXPECT_EQ(Contents("CONFIG.SYS"), "old contents");

  ASSERT_EQ(DosCopy("C:\\NEW.SYS", "C:\\CONFIG.SYS", DCPY_EXISTING), NO_ERROR);
  EXPECT_EQ(Contents("CONFIG.SYS"), std::string(100000, 'n'));
  for (const auto& entry : fs::directory_iterator(C()))
    EXPECT_EQ(entry.path().filename().string().find(":copy"), std::string::npos) << entry.path();
}

// --- DosDelete ------------------------------------------------------------------
TEST_F(FileOpsTest, DeleteRemovesTheCompanion) {
  MakeFile("GONE.DAT", "x", FILE_HIDDEN, SomeEas("bye"));
  ASSERT_TRUE(fs::exists(CompanionOf(C("GONE.DAT"))));
  ASSERT_EQ(DosDelete("C:\\gone.dat"), NO_ERROR);
  EXPECT_FALSE(fs::exists(C("GONE.DAT")));
  EXPECT_TRUE(OrphanCompanions().empty());
}

TEST_F(FileOpsTest, DeleteErrors) {
  fs::create_directories(C("DIR"));
  MakeFile("RO.TXT", "keep", FILE_READONLY);
  MakeFile("OPEN.TXT", "held");
  EXPECT_EQ(DosDelete("C:\\MISSING"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosDelete("C:\\DIR"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\RO.TXT"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosDelete("C:\\*.TXT"), ERROR_INVALID_NAME);
  HFILE open = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\OPEN.TXT", &open, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
            NO_ERROR);
  EXPECT_EQ(DosDelete("C:\\OPEN.TXT"), ERROR_SHARING_VIOLATION);
  DosClose(open);
  EXPECT_EQ(DosDelete("C:\\OPEN.TXT"), NO_ERROR);
  EXPECT_TRUE(fs::exists(C("RO.TXT")));
}

// --- Directories --------------------------------------------------------------------
TEST_F(FileOpsTest, CreateDir) {
  EaSet eas = SomeEas("new folder");
  Bytes list = EncodeFea2List(eas);
  EAOP2 eaop;
  eaop.fpFEA2List = list.data();
  ASSERT_EQ(DosCreateDir("C:\\Folder", &eaop), NO_ERROR);
  EXPECT_TRUE(fs::is_directory(C("Folder")));
  EXPECT_EQ(Meta(C("Folder")).eas[0].value, eas[0].value);
  EXPECT_EQ(DosCreateDir("C:\\FOLDER", nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosCreateDir("C:\\NODIR\\Sub", nullptr), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosCreateDir("C:\\a|b", nullptr), ERROR_INVALID_NAME);

  // A companion the host left behind does not dress a new directory.
  SetMeta(C("Stale"), true, FILE_HIDDEN, SomeEas("stale"));
  ASSERT_EQ(DosCreateDir("C:\\Stale", nullptr), NO_ERROR);
  EXPECT_EQ(Meta(C("Stale")).attributes, 0u);
  EXPECT_TRUE(Meta(C("Stale")).eas.empty());
}

TEST_F(FileOpsTest, DeleteDir) {
  fs::create_directories(C("FULL"));
  MakeFile("FULL/file.txt", "x");
  fs::create_directories(C("EMPTY"));
  SetMeta(C("EMPTY"), true, FILE_HIDDEN, SomeEas("dir"));
  prefix.WriteHostFile("drives/C/EMPTY/orphan:ea", "left behind");
  prefix.WriteHostFile("drives/C/EMPTY/OS2.INI:lock", "");  // of a profile deleted earlier

  EXPECT_EQ(DosDeleteDir("C:\\MISSING"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosDeleteDir("C:\\FULL"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::exists(C("FULL/file.txt")));
  ASSERT_EQ(DosDeleteDir("C:\\empty"), NO_ERROR);
  EXPECT_FALSE(fs::exists(C("EMPTY")));
  EXPECT_FALSE(fs::exists(CompanionOf(C("EMPTY"))));

  ASSERT_EQ(DosSetCurrentDir("C:\\FULL"), NO_ERROR);
  ASSERT_EQ(DosDelete("C:\\FULL\\file.txt"), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("C:\\FULL"), ERROR_CURRENT_DIRECTORY);
  ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("C:\\FULL"), NO_ERROR);
  EXPECT_TRUE(OrphanCompanions().empty());
}

// --- Drive faults ---------------------------------------------------------------------
struct Change {
  const char* what;
  std::function<APIRET()> run;
};

static std::vector<Change> EveryChange() {
  return {
      {"copy", [] { return DosCopy("C:\\A.TXT", "C:\\B.TXT", 0); }},
      {"move", [] { return DosMove("C:\\A.TXT", "C:\\B.TXT"); }},
      {"delete", [] { return DosDelete("C:\\A.TXT"); }},
      {"create dir", [] { return DosCreateDir("C:\\NEWDIR", nullptr); }},
      {"delete dir", [] { return DosDeleteDir("C:\\DIR"); }},
      {"create file", [] {
         HFILE file = 0;
         ULONG action = 0;
         return DosOpen("C:\\NEW.TXT", &file, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE);
       }},
  };
}

TEST_F(FileOpsTest, WriteProtectedDriveRefusesEveryChange) {
  MakeFile("A.TXT", "a");
  fs::create_directories(C("DIR"));
  prefix.Configure([](SystemConfig& config) { config.drives['C'].writeProtected = true; });
  for (const Change& change : EveryChange()) EXPECT_EQ(change.run(), ERROR_WRITE_PROTECT) << change.what;
  EXPECT_EQ(Contents("A.TXT"), "a");
  EXPECT_TRUE(fs::is_directory(C("DIR")));
  EXPECT_FALSE(fs::exists(C("B.TXT")));
  EXPECT_FALSE(fs::exists(C("NEWDIR")));
  // A write-protected target drive, too.
  prefix.AddDrive('D');
  prefix.Configure([](SystemConfig& config) { config.drives['C'].writeProtected = false; });
  prefix.Configure([](SystemConfig& config) { config.drives['D'].writeProtected = true; });
  EXPECT_EQ(DosCopy("C:\\A.TXT", "D:\\A.TXT", 0), ERROR_WRITE_PROTECT);
}

TEST_F(FileOpsTest, NotReadyDriveAnswersEveryCall) {
  MakeFile("A.TXT", "a");
  fs::create_directories(C("DIR"));
  prefix.Configure([](SystemConfig& config) { config.drives['C'].notReady = true; });
  for (const Change& change : EveryChange()) EXPECT_EQ(change.run(), ERROR_NOT_READY) << change.what;
}

TEST_F(FileOpsTest, CopyOntoAFullDriveWritesNothing) {
  MakeFile("BIG.DAT", std::string(80, 'x'));
  prefix.Configure([](SystemConfig& config) { config.drives['C'].capacity = 100; });
  EXPECT_EQ(DosCopy("C:\\BIG.DAT", "C:\\COPY.DAT", 0), ERROR_DISK_FULL);
  EXPECT_FALSE(fs::exists(C("COPY.DAT")));
  EXPECT_TRUE(OrphanCompanions().empty());
}

}  // namespace
