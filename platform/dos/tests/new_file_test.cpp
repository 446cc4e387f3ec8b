// Files filled before they have a name and linked under the first free one
// (NewFile), and names-only listings (ListFileNames).
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dos/companion.h"
#include "dos/dos.h"
#include "dos/name_listing.h"
#include "dos/new_file.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

class NewFileTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosCreateDir("C:\\STORE"), NO_ERROR);
    prefix.WriteHostFile("drives/C/source.txt", "the contents");
  }

  fs::path Store() const { return prefix.DriveDir('C') / "STORE"; }

  // Host entries of the store, companions and temporaries included.
  std::vector<std::string> StoreEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Store())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static ULONG Attributes(std::string_view path) {
    FILESTATUS3 status{};
    EXPECT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status), NO_ERROR);
    return status.attrFile;
  }
};

TEST_F(NewFileTest, ACopyAppearsWholeWithItsAttributesEasAndTimeAndHandsTheEasBack) {
  const EaSet eas = {{0, ".SUBJECT", MakeAsciiEaValue("kept twice")}};
  ASSERT_EQ(WriteMeta(prefix.DriveDir('C') / "source.txt", false, ObjectMeta{FILE_ARCHIVED, eas}), NO_ERROR);
  const auto sourceTime = fs::last_write_time(prefix.DriveDir('C') / "source.txt");

  NewFile file;
  ASSERT_EQ(file.In("C:\\STORE"), NO_ERROR);
  Bytes list;
  ASSERT_EQ(file.CopyFrom("C:\\source.txt", list), NO_ERROR);
  EXPECT_EQ(list, EncodeFea2List(eas));
  file.SetAttributes(FILE_READONLY | FILE_ARCHIVED);
  // Nothing shows before the file has its name.
  EXPECT_TRUE(StoreEntries().empty());
  ASSERT_EQ(file.Publish("00000001.DAT"), NO_ERROR);

  EXPECT_EQ(StoreEntries(), (std::vector<std::string>{"00000001.DAT", "00000001.DAT:ea"}));  // as DosCopy's
  ObjectMeta copied;
  ASSERT_EQ(ReadMeta(Store() / "00000001.DAT", false, copied), NO_ERROR);
  EXPECT_EQ(EncodeFea2List(copied.eas), EncodeFea2List(eas));
  EXPECT_EQ(prefix.ReadHostFile("drives/C/STORE/00000001.DAT"), "the contents");
  EXPECT_EQ(Attributes("C:\\STORE\\00000001.DAT"), FILE_READONLY | FILE_ARCHIVED);
  EXPECT_EQ(fs::last_write_time(Store() / "00000001.DAT"), sourceTime);
}

TEST_F(NewFileTest, ATakenNameInAnyCaseIsRefusedAndTheSameFileTakesTheNext) {
  prefix.WriteHostFile("drives/C/STORE/00000001.dat", "older");
  NewFile file;
  ASSERT_EQ(file.In("C:\\STORE"), NO_ERROR);
  const std::string text = "written once";
  ASSERT_EQ(file.Write(std::as_bytes(std::span(text.data(), text.size()))), NO_ERROR);
  EXPECT_EQ(file.Publish("00000001.DAT"), ERROR_OPEN_FAILED);
  ASSERT_EQ(file.Publish("00000002.DAT"), NO_ERROR);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/STORE/00000001.dat"), "older");
  EXPECT_EQ(prefix.ReadHostFile("drives/C/STORE/00000002.DAT"), text);
  EXPECT_EQ(Attributes("C:\\STORE\\00000002.DAT"), FILE_ARCHIVED);
  // Published once: the file is the folder's now.
  EXPECT_EQ(file.Publish("00000003.DAT"), ERROR_INVALID_HANDLE);
}

// A companion that outlived an earlier file of the name (deleted by a host
// tool) must not lend its EAs to the new file, whether it was there when
// the folder was first looked at or appeared while the folder was known.
TEST_F(NewFileTest, ACompanionLeftByAnEarlierFileOfTheNameGoes) {
  const std::string text = "new contents";
  auto publish = [&](const char* name) {
    NewFile file;
    EXPECT_EQ(file.In("C:\\STORE"), NO_ERROR);
    EXPECT_EQ(file.Write(std::as_bytes(std::span(text.data(), text.size()))), NO_ERROR);
    file.SetAttributes(FILE_READONLY | FILE_ARCHIVED);
    return file.Publish(name);
  };
  auto leaveCompanion = [&](const char* name) {
    ASSERT_EQ(WriteMeta(Store() / name, false, ObjectMeta{FILE_HIDDEN, {{0, ".OLD", MakeAsciiEaValue("stale")}}}),
              NO_ERROR);
  };
  prefix.WriteHostFile("drives/C/STORE/00000001.DAT", "old");
  leaveCompanion("00000001.DAT");
  fs::remove(Store() / "00000001.DAT");
  ASSERT_EQ(publish("00000001.DAT"), NO_ERROR);  // the folder is listed now
  prefix.WriteHostFile("drives/C/STORE/00000002.DAT", "old");
  leaveCompanion("00000002.DAT");
  fs::remove(Store() / "00000002.DAT");
  ASSERT_EQ(publish("00000002.DAT"), NO_ERROR);
  ASSERT_EQ(publish("00000003.DAT"), NO_ERROR);

  EXPECT_EQ(StoreEntries(), (std::vector<std::string>{"00000001.DAT", "00000002.DAT", "00000003.DAT"}));
  for (const char* name : {"00000001.DAT", "00000002.DAT", "00000003.DAT"}) {
    ObjectMeta meta;
    ASSERT_EQ(ReadMeta(Store() / name, false, meta), NO_ERROR) << name;
    EXPECT_TRUE(meta.eas.empty()) << name;
    EXPECT_EQ(meta.attributes, FILE_READONLY | FILE_ARCHIVED) << name;
  }
}

// The companion of a copy with EAs is made before the name: it must follow
// the name the file finally takes, and win over one an earlier file of that
// name left behind.
TEST_F(NewFileTest, ACopysEasGoWithTheNameItTakesOverAnyLeftCompanion) {
  const EaSet eas = {{0, ".SUBJECT", MakeAsciiEaValue("the copy's")}};
  ASSERT_EQ(WriteMeta(prefix.DriveDir('C') / "source.txt", false, ObjectMeta{FILE_ARCHIVED, eas}), NO_ERROR);
  prefix.WriteHostFile("drives/C/STORE/00000001.DAT", "taken");
  ASSERT_EQ(WriteMeta(Store() / "00000002.DAT", false, ObjectMeta{FILE_HIDDEN, {{0, ".OLD", MakeAsciiEaValue("stale")}}}),
            NO_ERROR);

  NewFile file;
  ASSERT_EQ(file.In("C:\\STORE"), NO_ERROR);
  Bytes list;
  ASSERT_EQ(file.CopyFrom("C:\\source.txt", list), NO_ERROR);
  file.SetAttributes(FILE_READONLY | FILE_ARCHIVED);
  EXPECT_EQ(file.Publish("00000001.DAT"), ERROR_OPEN_FAILED);
  ASSERT_EQ(file.Publish("00000002.DAT"), NO_ERROR);

  EXPECT_EQ(StoreEntries(), (std::vector<std::string>{"00000001.DAT", "00000002.DAT", "00000002.DAT:ea"}));
  ObjectMeta meta;
  ASSERT_EQ(ReadMeta(Store() / "00000002.DAT", false, meta), NO_ERROR);
  EXPECT_EQ(EncodeFea2List(meta.eas), EncodeFea2List(eas));
  EXPECT_EQ(meta.attributes, FILE_READONLY | FILE_ARCHIVED);
}

// A link by descriptor is refused to a caller who did not open the file
// itself and lacks the privilege: the name then comes by the descriptor's
// path in /proc. Run in a child that opens the files as nobody (its file
// system identity) and then becomes nobody wholly, with new credentials.
TEST_F(NewFileTest, AnUnnamedFileIsNamedWhereALinkByDescriptorIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open under one set of credentials and link under another";
  fs::permissions(Store(), fs::perms::all);
  for (fs::path above = Store().parent_path(); above != prefix.dir().parent_path(); above = above.parent_path())
    fs::permissions(above, fs::perms::others_exec, fs::perm_options::add);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
    const int probe = ::open(Store().c_str(), O_TMPFILE | O_WRONLY, 0644);
    const int unnamed = ::open(Store().c_str(), O_TMPFILE | O_WRONLY, 0644);
    if (probe < 0 || unnamed < 0 || ::write(unnamed, "named", 5) != 5) ::_exit(10);
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(11);
    ::prctl(PR_SET_DUMPABLE, 1);  // its own /proc entries, as any process has them
    if (::linkat(probe, "", AT_FDCWD, (Store() / "PROBE").c_str(), AT_EMPTY_PATH) == 0) ::_exit(12);
    if (LinkUnnamedFile(unnamed, Store() / "NAMED") != 0) ::_exit(13);
    // Never over an entry that is there.
    ::_exit(LinkUnnamedFile(unnamed, Store() / "NAMED") == -1 && errno == EEXIST ? 0 : 14);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(StoreEntries(), std::vector<std::string>{"NAMED"});
  EXPECT_EQ(prefix.ReadHostFile("drives/C/STORE/NAMED"), "named");
}

TEST_F(NewFileTest, FailuresLeaveNothingBehind) {
  struct Case {
    const char* what;
    const char* source;
    APIRET copied;
  };
  prefix.WriteHostFile("drives/C/damaged.txt", "data");
  prefix.WriteHostFile("drives/C/damaged.txt:ea", "garbage");
  const Case cases[] = {
      {"missing source", "C:\\missing.txt", ERROR_FILE_NOT_FOUND},
      {"directory as source", "C:\\STORE", ERROR_ACCESS_DENIED},
      {"damaged EA store", "C:\\damaged.txt", ERROR_EA_FILE_CORRUPT},
  };
  for (const Case& c : cases) {
    NewFile file;
    ASSERT_EQ(file.In("C:\\STORE"), NO_ERROR);
    Bytes list;
    EXPECT_EQ(file.CopyFrom(c.source, list), c.copied) << c.what;
    EXPECT_EQ(file.Publish("00000001.DAT"), ERROR_INVALID_HANDLE) << c.what;
  }
  {
    NewFile abandoned;  // filled, never named
    ASSERT_EQ(abandoned.In("C:\\STORE"), NO_ERROR);
    Bytes list;
    ASSERT_EQ(abandoned.CopyFrom("C:\\source.txt", list), NO_ERROR);
  }
  EXPECT_TRUE(StoreEntries().empty());

  NewFile nowhere;
  EXPECT_EQ(nowhere.In("C:\\NOSUCH"), ERROR_PATH_NOT_FOUND);
}

// A source taken from a listing is not looked at until it is opened: what
// changed since the listing must fail the copy as a looked-up path would.
TEST_F(NewFileTest, AListedSourceThatChangedSinceTheListingFailsTheCopy) {
  ResolvedPath root;
  ASSERT_EQ(ResolvePath("C:\\", root), NO_ERROR);
  struct Case {
    const char* what;
    const char* name;
    APIRET copied;
  };
  const Case cases[] = {
      {"still there", "source.txt", NO_ERROR},
      {"gone since", "vanished.txt", ERROR_FILE_NOT_FOUND},
      {"a folder now", "STORE", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    ResolvedPath source;
    ASSERT_EQ(ListedEntryOf(root, c.name, source), NO_ERROR) << c.what;
    NewFile file;
    ASSERT_EQ(file.In("C:\\STORE"), NO_ERROR);
    Bytes list;
    EXPECT_EQ(file.CopyFrom(source, list), c.copied) << c.what;
  }
  ResolvedPath tooLong;
  EXPECT_EQ(ListedEntryOf(root, std::string(CCHMAXPATH, 'x'), tooLong), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(NewFileTest, TheDrivesCapacityIsChecked) {
  prefix.Configure([](SystemConfig& config) { config.drives['C'].capacity = 16; });
  NewFile file;
  ASSERT_EQ(file.In("C:\\STORE"), NO_ERROR);
  const std::string text(64, 'x');
  EXPECT_EQ(file.Write(std::as_bytes(std::span(text.data(), text.size()))), ERROR_DISK_FULL);
  EXPECT_TRUE(StoreEntries().empty());
}

// Several writers filling files at once and naming them under the first
// free number: every file appears whole under a number of its own.
TEST_F(NewFileTest, FilesFilledAndNamedOnManyThreadsAtOnceEachGetANumberOfTheirOwn) {
  constexpr int kThreads = 6, kFilesEach = 40;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &failures] {
      for (int f = 0; f < kFilesEach; ++f) {
        NewFile file;
        const std::string text = "file " + std::to_string(t) + "." + std::to_string(f);
        const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
        if (file.In("C:\\STORE") != NO_ERROR || file.Write(bytes) != NO_ERROR) {
          ++failures;
          continue;
        }
        APIRET rc = ERROR_OPEN_FAILED;
        for (int number = 1; rc == ERROR_OPEN_FAILED || rc == ERROR_FILE_EXISTS; ++number) {
          char name[16];
          std::snprintf(name, sizeof name, "%08d.DAT", number);
          rc = file.Publish(name);
        }
        if (rc != NO_ERROR) ++failures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  std::vector<std::string> contents;
  for (const std::string& name : StoreEntries()) contents.push_back(prefix.ReadHostFile("drives/C/STORE/" + name));
  ASSERT_EQ(contents.size(), static_cast<size_t>(kThreads * kFilesEach));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(std::adjacent_find(contents.begin(), contents.end()), contents.end());  // none lost, none twice
  EXPECT_EQ(StoreEntries().back(), "00000240.DAT");
}

// Files filled side by side and not named yet hold their room: together
// they never pass the drive's limit.
TEST_F(NewFileTest, FilesFilledAtOnceNeverPassTheDrivesCapacityTogether) {
  const auto used = DriveUsedBytes(CurrentSystem()->drives.at('C'));
  prefix.Configure([used](SystemConfig& config) { config.drives['C'].capacity = used + 10 * 100 + 50; });
  constexpr int kThreads = 8, kFilesEach = 4;
  const std::string text(100, 'x');
  std::vector<std::unique_ptr<NewFile>> files(kThreads * kFilesEach);
  std::atomic<int> filled{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int f = 0; f < kFilesEach; ++f) {
        auto& file = files[t * kFilesEach + f];
        file = std::make_unique<NewFile>();
        ASSERT_EQ(file->In("C:\\STORE"), NO_ERROR);
        const APIRET rc = file->Write(std::as_bytes(std::span(text.data(), text.size())));
        if (rc == NO_ERROR)
          ++filled;
        else
          EXPECT_EQ(rc, ERROR_DISK_FULL);
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(filled.load(), 10);
  // Room given back by a file dropped unnamed is free again.
  files.clear();
  NewFile again;
  ASSERT_EQ(again.In("C:\\STORE"), NO_ERROR);
  EXPECT_EQ(again.Write(std::as_bytes(std::span(text.data(), text.size()))), NO_ERROR);
}

TEST_F(NewFileTest, NameListingsGiveFilesOfAnyAttributesAndNoDirectories) {
  for (const char* name : {"00000001.DAT", "00000002.DAT", "R0000001.CTL", "readme"})
    prefix.WriteHostFile(fs::path("drives/C/STORE") / name, "x");
  ASSERT_EQ(WriteMeta(Store() / "00000002.DAT", false, ObjectMeta{FILE_HIDDEN | FILE_SYSTEM, {}}), NO_ERROR);
  fs::create_directory(Store() / "00000003.DAT");
  prefix.WriteHostFile("drives/C/STORE/00000004.DAT:ea", "a companion is no file");

  std::vector<std::string> names;
  ASSERT_EQ(ListFileNames("C:\\STORE\\*.dat", names), NO_ERROR);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"00000001.DAT", "00000002.DAT"}));
  ASSERT_EQ(ListFileNames("C:\\STORE\\*.*", names), NO_ERROR);
  EXPECT_EQ(names.size(), 4u);
  ASSERT_EQ(ListFileNames("C:\\STORE\\*.CMD", names), NO_ERROR);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(ListFileNames("C:\\NOSUCH\\*.DAT", names), ERROR_PATH_NOT_FOUND);
}

}  // namespace
