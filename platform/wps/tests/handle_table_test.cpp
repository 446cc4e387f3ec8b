// The file-system handle table in the running system profile: the bytes it
// leaves there, lookups, forgetting, moving, tables of several blocks, and
// several processes adding records at once, and the write-behind of new
// records (what reaches the disk when).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dos/os2err.h"
#include "prf/ini_file.h"
#include "prf/prf.h"
#include "test_processes.h"
#include "test_running_profiles.h"
#include "wps/handle_table.h"


namespace os2::wps {
namespace {

namespace fs = std::filesystem;

class HandleTableTest : public os2::test::RunningProfilesTest {
 protected:
  void MakeDir(const std::string& relativeToC) { fs::create_directories(prefix.DriveDir('C') / relativeToC); }

  static std::string Value(PCSZ app, PCSZ key) {
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_SYSTEMPROFILE, app, key, &size)) return "<missing>";
    std::string data(size, '\0');
    PrfQueryProfileData(HINI_SYSTEMPROFILE, app, key, data.data(), &size);
    return data;
  }
  static std::string Block(int number) {
    return Value(kDefaultHandlesApp, ("BLOCK" + std::to_string(number)).c_str());
  }
  static USHORT Handle(const std::string& path) {
    USHORT handle = 0;
    EXPECT_EQ(QueryPathHandle(path, handle), NO_ERROR) << path;
    return handle;
  }
  static std::string PathOf(USHORT handle) {
    std::string path;
    EXPECT_EQ(QueryHandlePath(handle, path), NO_ERROR) << handle;
    return path;
  }

  // The handle table as the system profile on disk holds it now (not as
  // this process sees it), by handle; false when the file is no valid
  // profile.
  bool TableOnDisk(std::map<USHORT, std::string>& names) const {
    std::string bytes = prefix.ReadHostFile("drives/C/OS2/OS2SYS.INI");
    os2::prf::IniFile file;
    if (!os2::prf::IniFile::Parse(std::as_bytes(std::span(bytes)), file)) return false;
    names.clear();
    for (int number = 1;; ++number) {
      const os2::prf::IniValue* block = file.FindValue(kDefaultHandlesApp, "BLOCK" + std::to_string(number));
      if (!block) return true;
      for (const HandleEntry& entry : DecodeHandleBlock(*block, number == 1, nullptr)) names[entry.handle] = entry.name;
    }
  }

  pid_t Spawn(std::vector<std::string> words, const fs::path& output) {
    words.insert(words.begin(), WPS_HANDLE_HELPER);
    return os2::test::SpawnProcess(std::move(words), output);
  }
  static int Wait(pid_t child) { return os2::test::WaitForProcess(child); }
};

// A record as the table holds it.
std::string Record(const char* tag, USHORT handle, USHORT parent, const std::string& name) {
  std::string out(tag, 4);
  auto put16 = [&out](USHORT value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  };
  put16(1);
  put16(handle);
  put16(parent);
  out.append(20, '\0');
  put16(static_cast<USHORT>(name.size()));
  out += name;
  out += '\0';
  return out;
}

TEST_F(HandleTableTest, FirstRequestWritesRecordsFromTheRootDown) {
  MakeDir("Desktop/Sub Folder");
  USHORT sub = Handle("c:\\desktop\\sub folder");
  EXPECT_EQ(Handle("C:\\DESKTOP\\SUB FOLDER"), sub);  // asked again: the same

  EXPECT_EQ(Value(kActiveHandlesApp, kHandlesAppNameKey), std::string("PM_Workplace:Handles0", 22));
  std::string block = Block(1);
  ASSERT_GE(block.size(), 4u);
  EXPECT_EQ(block.substr(0, 2), std::string("\x03\x00", 2));  // highest handle given
  EXPECT_NE(block.substr(2, 2), std::string("\0\0", 2));      // change stamp
  // Host case is kept in the names.
  EXPECT_EQ(block.substr(4), Record("DRIV", 1, 0, "C:") + Record("NODE", 1, 0, "C:") +
                                 Record("NODE", 2, 1, "Desktop") + Record("NODE", 3, 2, "Sub Folder"));
  EXPECT_EQ(Block(2), "<missing>");
  EXPECT_EQ(sub, 3);
  EXPECT_EQ(PathOf(sub), "C:\\Desktop\\Sub Folder");
  EXPECT_EQ(PathOf(1), "C:\\");
  EXPECT_EQ(FileSystemObjectHandle(sub), 0x30003u);
}

TEST_F(HandleTableTest, FailuresAddNothing) {
  USHORT handle = 0;
  EXPECT_EQ(QueryPathHandle("C:\\Missing", handle), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(QueryPathHandle("C:\\Missing\\Deeper", handle), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(QueryPathHandle("Q:\\", handle), ERROR_INVALID_DRIVE);
  EXPECT_EQ(FindPathHandle("C:\\OS2", handle), ERROR_FILE_NOT_FOUND);
  std::string path;
  EXPECT_EQ(QueryHandlePath(7, path), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ForgetPath("C:\\OS2"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Value(kActiveHandlesApp, kHandlesAppNameKey), "<missing>");
  EXPECT_EQ(Block(1), "<missing>");
}

TEST_F(HandleTableTest, ForgetRemovesTheRecordsBelowAndHandlesAreNotGivenAgain) {
  MakeDir("A/B/C");
  MakeDir("Other");
  USHORT c = Handle("C:\\A\\B\\C");
  USHORT other = Handle("C:\\Other");
  ASSERT_EQ(ForgetPath("C:\\A\\B"), NO_ERROR);

  USHORT handle = 0;
  EXPECT_EQ(FindPathHandle("C:\\A\\B", handle), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindPathHandle("C:\\A\\B\\C", handle), ERROR_FILE_NOT_FOUND);
  std::string path;
  EXPECT_EQ(QueryHandlePath(c, path), ERROR_INVALID_HANDLE);
  EXPECT_EQ(PathOf(other), "C:\\Other");
  USHORT again = Handle("C:\\A\\B\\C");
  EXPECT_GT(again, other);  // neither B's nor C's old handle
  std::vector<HandleEntry> entries;
  ASSERT_EQ(ListHandles(entries), NO_ERROR);
  EXPECT_EQ(entries.size(), 5u);  // C:, A, Other, and B, C anew
}

TEST_F(HandleTableTest, MovedObjectsKeepTheirHandles) {
  MakeDir("From/Folder/Inside");
  MakeDir("To/Folder");  // a stale record will sit where the folder goes
  USHORT folder = Handle("C:\\From\\Folder");
  USHORT inside = Handle("C:\\From\\Folder\\Inside");
  USHORT stale = Handle("C:\\To\\Folder");
  fs::remove(prefix.DriveDir('C') / "To/Folder");
  fs::rename(prefix.DriveDir('C') / "From/Folder", prefix.DriveDir('C') / "To/Folder");

  ASSERT_EQ(MovePathHandle("C:\\From\\Folder", "C:\\to\\folder"), NO_ERROR);
  EXPECT_EQ(Handle("C:\\To\\Folder"), folder);
  EXPECT_EQ(PathOf(inside), "C:\\To\\Folder\\Inside");
  std::string path;
  EXPECT_EQ(QueryHandlePath(stale, path), ERROR_INVALID_HANDLE);
  USHORT handle = 0;
  EXPECT_EQ(FindPathHandle("C:\\From\\Folder", handle), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(MovePathHandle("C:\\To\\Folder", "C:\\To\\Folder\\Inside\\Loop"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(MovePathHandle("C:\\", "C:\\Root"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(MovePathHandle("C:\\Never", "C:\\To\\Never"), ERROR_FILE_NOT_FOUND);
}

TEST_F(HandleTableTest, MoveToAnotherDriveCarriesTheSubtree) {
  prefix.AddDrive('D');
  MakeDir("Tree/Leaf");
  USHORT tree = Handle("C:\\Tree");
  USHORT leaf = Handle("C:\\Tree\\Leaf");
  ASSERT_EQ(MovePathHandle("C:\\Tree", "D:\\Tree"), NO_ERROR);
  EXPECT_EQ(PathOf(tree), "D:\\Tree");
  EXPECT_EQ(PathOf(leaf), "D:\\Tree\\Leaf");
  std::vector<HandleEntry> entries;
  ASSERT_EQ(ListHandles(entries), NO_ERROR);
  ASSERT_EQ(entries.size(), 4u);  // C:, then D: with Tree and Leaf
  EXPECT_EQ(entries[0].path, "C:\\");
  EXPECT_EQ(entries[1].path, "D:\\");
  EXPECT_EQ(entries[3].path, "D:\\Tree\\Leaf");
}

// New handles in one folder find their parent from the last walk: that
// must not outlive a move or removal of the parent's record. A batch gives
// a parent its paths share one record.
TEST_F(HandleTableTest, NewHandlesFollowTheirParentsMoveAndRemoval) {
  const fs::path drive = prefix.DriveDir('C');
  MakeDir("Burst/A");
  MakeDir("Burst/B");
  const USHORT a = Handle("C:\\Burst\\A");
  const USHORT b = Handle("C:\\Burst\\B");
  EXPECT_EQ(PathOf(b), "C:\\Burst\\B");
  fs::rename(drive / "Burst", drive / "Moved");
  ASSERT_EQ(MovePathHandle("C:\\Burst", "C:\\Moved"), NO_ERROR);
  MakeDir("Burst/C");
  const USHORT c = Handle("C:\\Burst\\C");
  EXPECT_EQ(PathOf(c), "C:\\Burst\\C");
  EXPECT_EQ(PathOf(a), "C:\\Moved\\A");
  EXPECT_EQ(Handle("C:\\Moved\\B"), b);

  ASSERT_EQ(ForgetPath("C:\\Burst"), NO_ERROR);
  const USHORT again = Handle("C:\\Burst\\C");
  EXPECT_NE(again, c);
  EXPECT_EQ(PathOf(again), "C:\\Burst\\C");

  std::vector<HandleEntry> before;
  ASSERT_EQ(ListHandles(before), NO_ERROR);
  MakeDir("Batch/X/Deep");
  MakeDir("Batch/Y");
  const std::vector<std::string> batch{"C:\\Batch\\X\\Deep", "C:\\batch\\y", "C:\\Batch\\X", "C:\\Batch"};
  std::vector<USHORT> handles;
  ASSERT_EQ(QueryPathHandles(batch, handles), NO_ERROR);
  std::vector<HandleEntry> after;
  ASSERT_EQ(ListHandles(after), NO_ERROR);
  EXPECT_EQ(after.size(), before.size() + 4);  // Batch, X, Deep, Y: once each
  EXPECT_EQ(PathOf(handles[0]), "C:\\Batch\\X\\Deep");
  EXPECT_EQ(PathOf(handles[1]), "C:\\Batch\\Y");
  EXPECT_EQ(Handle("C:\\Batch\\X"), handles[2]);
  EXPECT_EQ(Handle("C:\\Batch"), handles[3]);
}

// Found again (from the table's memory of whole paths) in any case, by the
// code page's rules beyond ASCII (CP 850: \x81 is ü, \x9A is Ü).
TEST_F(HandleTableTest, APathFoundAgainInAnotherCaseHasItsHandle) {
  MakeDir("Mixed/M\xC3\xBCller");
  const USHORT handle = Handle("C:\\Mixed\\M\x81ller");
  for (const char* spelling : {"C:\\Mixed\\M\x81ller", "c:\\MIXED\\M\x9ALLER", "C:\\mixed\\m\x81LLER"}) {
    EXPECT_EQ(Handle(spelling), handle) << spelling;
    USHORT found = 0;
    EXPECT_EQ(FindPathHandle(spelling, found), NO_ERROR) << spelling;
    EXPECT_EQ(found, handle) << spelling;
  }
  EXPECT_NE(Handle("C:\\Mixed"), handle);
}

// A path asked again is answered from what it led to before only while
// that still holds: each change below must give what resolving it anew
// gives.
TEST_F(HandleTableTest, APathAskedAgainFollowsWhatChangedOnTheDrive) {
  prefix.AddDrive('D');
  const fs::path d = prefix.DriveDir('D');
  const struct {
    const char* what;
    std::string asked;
    std::function<void()> change;
    APIRET rc;  // NO_ERROR: the handle it had
  } cases[] = {
      {"removed", "C:\\Removed\\Leaf", [&] { fs::remove(prefix.DriveDir('C') / "Removed/Leaf"); }, ERROR_FILE_NOT_FOUND},
      {"its folder removed", "C:\\Gone\\Leaf", [&] { fs::remove_all(prefix.DriveDir('C') / "Gone"); },
       ERROR_PATH_NOT_FOUND},
      {"renamed to another case", "C:\\Cased\\Leaf",
       [&] { fs::rename(prefix.DriveDir('C') / "Cased/Leaf", prefix.DriveDir('C') / "Cased/LEAF"); }, NO_ERROR},
      // Found in another case, then a folder of the name as given appears
      // on the host without it: resolving the text now ends there.
      {"found in another case, then shadowed", "C:\\twin\\leaf",
       [&] { fs::create_directories(prefix.DriveDir('C') / "twin"); }, ERROR_FILE_NOT_FOUND},
      {"its drive mapped to a folder without it", "D:\\Mapped\\Leaf",
       [&] {
         fs::create_directories(d.string() + "-other");
         prefix.Configure([&](dos::SystemConfig& config) { config.drives['D'].hostDir = d.string() + "-other"; });
       },
       ERROR_PATH_NOT_FOUND},
      {"its drive not ready", "D:\\Ready\\Leaf",
       [&] { prefix.Configure([](dos::SystemConfig& config) { config.drives['D'].notReady = true; }); },
       ERROR_NOT_READY},
  };
  for (const auto& c : cases) {
    const char drive = c.asked[0];
    std::string host = c.asked.substr(3);
    std::replace(host.begin(), host.end(), '\\', '/');
    if (c.asked == "C:\\twin\\leaf") host = "Twin/Leaf";
    fs::create_directories(prefix.DriveDir(drive) / host);
    const USHORT handle = Handle(c.asked);
    EXPECT_EQ(Handle(c.asked), handle) << c.what;  // asked again: answered from before
    c.change();
    USHORT again = 0;
    EXPECT_EQ(QueryPathHandle(c.asked, again), c.rc) << c.what;
    if (c.rc == NO_ERROR) EXPECT_EQ(again, handle) << c.what;
  }
}

TEST_F(HandleTableTest, LargeTablesSpanBlocksAndShrinkAgain) {
  std::vector<std::string> paths;
  std::string longName(120, 'n');
  for (int i = 0; i < 2000; ++i) {
    std::string name = longName + std::to_string(i);
    MakeDir("Many/" + name);
    paths.push_back("C:\\Many\\" + name);
  }
  std::vector<USHORT> handles;
  ASSERT_EQ(QueryPathHandles(paths, handles), NO_ERROR);
  ASSERT_EQ(handles.size(), paths.size());
  std::set<USHORT> distinct(handles.begin(), handles.end());
  EXPECT_EQ(distinct.size(), paths.size());

  int blocks = 0;
  while (Block(blocks + 1) != "<missing>") {
    EXPECT_LE(Block(blocks + 1).size(), kMaxHandleBlock);
    ++blocks;
  }
  EXPECT_GE(blocks, 4);  // 2000 records of about 160 bytes
  // Another process reads what was written.
  fs::path output = prefix.dir() / "path.out";
  ASSERT_EQ(Wait(Spawn({"path", std::to_string(handles[1999])}, output)), 0);
  EXPECT_EQ(prefix.ReadHostFile("path.out"), paths[1999]);
  EXPECT_EQ(PathOf(handles[1000]), paths[1000]);

  ASSERT_EQ(ForgetPath("C:\\Many"), NO_ERROR);
  EXPECT_EQ(Block(2), "<missing>");
  std::vector<HandleEntry> entries;
  ASSERT_EQ(ListHandles(entries), NO_ERROR);
  EXPECT_EQ(entries.size(), 1u);
}

// Handles asked one at a time extend the stored blocks in place: across a
// block boundary every record stays whole, in one block, and readable by
// another process, and the header keeps the highest handle given.
TEST_F(HandleTableTest, HandlesAskedOneByOneFillBlockAfterBlock) {
  std::string longName(200, 'n');
  std::map<USHORT, std::string> given;
  for (int i = 0; i < 320; ++i) {
    std::string name = longName + std::to_string(i);
    MakeDir("One/" + name);
    given[Handle("C:\\One\\" + name)] = name;
  }
  ASSERT_NE(Block(2), "<missing>");
  std::map<USHORT, std::string> stored;
  USHORT lastGiven = 0;
  for (int number = 1; Block(number) != "<missing>"; ++number) {
    std::string block = Block(number);
    EXPECT_LE(block.size(), kMaxHandleBlock);
    auto bytes = std::as_bytes(std::span(block));
    for (const HandleEntry& entry : DecodeHandleBlock(bytes, number == 1, number == 1 ? &lastGiven : nullptr))
      stored[entry.handle] = entry.name;
  }
  for (const auto& [handle, name] : given) EXPECT_EQ(stored[handle], name) << handle;
  EXPECT_EQ(lastGiven, given.rbegin()->first);
  fs::path output = prefix.dir() / "path.out";
  ASSERT_EQ(Wait(Spawn({"path", std::to_string(given.rbegin()->first)}, output)), 0);
  EXPECT_EQ(prefix.ReadHostFile("path.out"), "C:\\One\\" + given.rbegin()->second);
}

TEST_F(HandleTableTest, ATableWithoutActiveNameIsReadAndMovedToHandles0) {
  std::string block = std::string("\x05\x00\x01\x02", 4) + Record("DRIV", 4, 0, "C:") + Record("NODE", 4, 0, "C:") +
                      Record("NODE", 5, 4, "OS2");
  ASSERT_TRUE(PrfWriteProfileData(HINI_SYSTEMPROFILE, kFallbackHandlesApp, "BLOCK1", block.data(),
                                  static_cast<ULONG>(block.size())));
  USHORT handle = 0;
  ASSERT_EQ(FindPathHandle("C:\\os2", handle), NO_ERROR);
  EXPECT_EQ(handle, 5);
  MakeDir("New");
  EXPECT_EQ(Handle("C:\\New"), 6);
  EXPECT_EQ(Value(kActiveHandlesApp, kHandlesAppNameKey), std::string("PM_Workplace:Handles0", 22));
  EXPECT_EQ(Block(1).substr(4), Record("DRIV", 4, 0, "C:") + Record("NODE", 4, 0, "C:") +
                                    Record("NODE", 5, 4, "OS2") + Record("NODE", 6, 4, "New"));
}

TEST_F(HandleTableTest, AChangeByAnotherProcessIsSeen) {
  MakeDir("Seen");
  USHORT mine = Handle("C:\\OS2");  // caches the table in this process
  fs::path output = prefix.dir() / "assign.out";
  MakeDir("Seen/x.0");
  ASSERT_EQ(Wait(Spawn({"assign", "C:\\Seen", "x", "1"}, output)), 0);
  USHORT theirs = 0;
  ASSERT_EQ(FindPathHandle("C:\\Seen\\x.0", theirs), NO_ERROR);
  EXPECT_EQ(prefix.ReadHostFile("assign.out"), "C:\\Seen\\x.0 " + std::to_string(theirs) + "\n");
  EXPECT_EQ(PathOf(mine), "C:\\OS2");
}

TEST_F(HandleTableTest, TwoProcessesAssigningAtOnceGetDistinctHandles) {
  for (const char* tag : {"first", "second"})
    for (int i = 0; i < 200; ++i) MakeDir(std::string("Race/") + tag + "." + std::to_string(i));
  // Each also waits until it sees the other's last handle.
  pid_t first = Spawn({"assign", "C:\\Race", "first", "200", "second"}, prefix.dir() / "first.out");
  pid_t second = Spawn({"assign", "C:\\Race", "second", "200", "first"}, prefix.dir() / "second.out");
  ASSERT_EQ(Wait(first), 0);
  ASSERT_EQ(Wait(second), 0);

  std::set<USHORT> given;
  std::map<std::string, unsigned> byPath, seen;
  for (const char* name : {"first.out", "second.out"}) {
    std::istringstream lines(prefix.ReadHostFile(name));
    std::string word, path;
    unsigned handle = 0;
    while (lines >> word) {
      bool other = word == "seen";
      if (other) lines >> word;
      lines >> handle;
      (other ? seen : byPath)[word] = handle;
      if (other) continue;
      given.insert(static_cast<USHORT>(handle));
      EXPECT_EQ(PathOf(static_cast<USHORT>(handle)), word);  // what the table says now
    }
  }
  EXPECT_EQ(given.size(), 400u);
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [path, handle] : seen) EXPECT_EQ(handle, byPath[path]) << path;
  std::vector<HandleEntry> entries;
  ASSERT_EQ(ListHandles(entries), NO_ERROR);
  EXPECT_EQ(entries.size(), 402u);  // C:, Race and the 400
}

// A new handle waits in this process only until something durable could
// name it: a write of the user profile (which refers to folders by handle)
// finds it on disk already.
TEST_F(HandleTableTest, NewHandlesReachTheDiskBeforeAUserProfileWrite) {
  MakeDir("Early");
  MakeDir("Pending");
  Handle("C:\\Early");  // the first change of a process goes out at once
  USHORT pending = Handle("C:\\Pending");
  EXPECT_EQ(PathOf(pending), "C:\\Pending");  // this process sees it at once
  ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_Test", "Names", "the new folder"));
  std::map<USHORT, std::string> onDisk;
  ASSERT_TRUE(TableOnDisk(onDisk));
  EXPECT_EQ(onDisk[pending], "Pending");
}

// Without any later write, the handles reach the disk shortly after they
// were given, and when the process ends right after asking.
TEST_F(HandleTableTest, NewHandlesReachTheDiskSoonAndAtExit) {
  MakeDir("First");
  MakeDir("Soon");
  Handle("C:\\First");
  USHORT soon = Handle("C:\\Soon");
  std::map<USHORT, std::string> onDisk;
  for (int wait = 0; wait < 200 && onDisk[soon].empty(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(TableOnDisk(onDisk));
  }
  EXPECT_EQ(onDisk[soon], "Soon");

  for (int i = 0; i < 3; ++i) MakeDir("Exit/x." + std::to_string(i));
  fs::path output = prefix.dir() / "exit.out";
  ASSERT_EQ(Wait(Spawn({"assign", "C:\\Exit", "x", "3"}, output)), 0);  // returns from main at once
  ASSERT_TRUE(TableOnDisk(onDisk));
  std::istringstream lines(prefix.ReadHostFile("exit.out"));
  std::string path;
  unsigned handle = 0;
  int given = 0;
  while (lines >> path >> handle) {
    EXPECT_EQ("C:\\Exit\\" + onDisk[static_cast<USHORT>(handle)], path);
    ++given;
  }
  EXPECT_EQ(given, 3);
}

// A process killed while it gives handles leaves a valid profile, its lock
// free, and a table in which no handle and no path is there twice; handles
// it could not write yet may be lost, never given to two paths.
TEST_F(HandleTableTest, AProcessKilledWhileGivingHandlesLeavesAValidTable) {
  constexpr int kDirectories = 400;
  for (int i = 0; i < kDirectories; ++i) MakeDir("Killed/k." + std::to_string(i));
  std::mt19937 random(12);
  for (int round = 0; round < 6; ++round) {
    pid_t child = Spawn({"assign", "C:\\Killed", "k", std::to_string(kDirectories)}, prefix.dir() / "killed.out");
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
    ::kill(child, SIGKILL);
    Wait(child);

    std::map<USHORT, std::string> onDisk;
    ASSERT_TRUE(TableOnDisk(onDisk)) << "round " << round;
    MakeDir("Survivor" + std::to_string(round));
    USHORT mine = Handle("C:\\Survivor" + std::to_string(round));  // the lock was given back
    std::vector<HandleEntry> entries;
    ASSERT_EQ(ListHandles(entries), NO_ERROR);
    std::set<USHORT> handles;
    std::set<std::string> paths;
    for (const HandleEntry& entry : entries) {
      EXPECT_TRUE(handles.insert(entry.handle).second) << entry.handle;
      EXPECT_TRUE(paths.insert(entry.path).second) << entry.path;
    }
    EXPECT_EQ(PathOf(mine), "C:\\Survivor" + std::to_string(round));
  }
}

}  // namespace
}  // namespace os2::wps
