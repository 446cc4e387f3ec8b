// DosFindFirst / DosFindNext: OS/2 wildcards, attribute masks, the packed
// entries of levels 1 and 2, search handles.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/companion.h"
#include "dos/dos.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The entries of one filled buffer, walked by oNextEntryOffset.
template <class Entry>
std::vector<const Entry*> Entries(const std::vector<std::byte>& buffer, ULONG count) {
  std::vector<const Entry*> entries;
  size_t at = 0;
  for (ULONG i = 0; i < count; ++i) {
    entries.push_back(reinterpret_cast<const Entry*>(buffer.data() + at));
    at += entries.back()->oNextEntryOffset;
  }
  return entries;
}

class FindTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    for (const char* name : {"R0000001.CTL", "R0000002.CTL", "R0000012.CTL", "README", "notes.txt",
                             "Hidden.CTL", "Sys.CTL", "bad:name"})
      prefix.WriteHostFile(fs::path("drives/C/CTL") / name, "0123456789");
    fs::create_directories(Dir() / "SUB");
    SetMeta("Hidden.CTL", FILE_HIDDEN | FILE_ARCHIVED);
    SetMeta("Sys.CTL", FILE_SYSTEM);
    SetMeta("notes.txt", FILE_READONLY, {{0, "NOTE", MakeAsciiEaValue("remember")}});
    prefix.WriteHostFile("drives/C/CTL/ghost:ea", "orphan companion");
  }

  fs::path Dir() const { return prefix.DriveDir('C') / "CTL"; }

  void SetMeta(const char* name, ULONG attributes, EaSet eas = {}) {
    ObjectMeta meta{attributes, std::move(eas)};
    ASSERT_EQ(WriteMeta(Dir() / name, fs::is_directory(Dir() / name), meta), NO_ERROR);
  }

  // Every name a search returns, two entries per call.
  static Names List(std::string_view spec, ULONG mask) {
    Names names;
    std::vector<std::byte> buffer(4096);
    HDIR dir = HDIR_CREATE;
    ULONG count = 2;
    APIRET rc = DosFindFirst(spec, &dir, mask, buffer.data(), 4096, &count, FIL_STANDARD);
    while (rc == NO_ERROR) {
      for (const auto* entry : Entries<FILEFINDBUF3>(buffer, count)) names.emplace_back(entry->achName);
      count = 2;
      rc = DosFindNext(dir, buffer.data(), 4096, &count);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    if (!names.empty()) DosFindClose(dir);
    return names;
  }
};

TEST_F(FindTest, WildcardsAndAttributeMasks) {
  const Names visibleFiles = {"notes.txt", "R0000001.CTL", "R0000002.CTL", "R0000012.CTL", "README"};
  struct Case {
    const char* spec;
    ULONG mask;
    Names expected;
  } cases[] = {
      {"C:\\CTL\\*.*", FILE_NORMAL, visibleFiles},  // "*.*" takes README too
      {"C:\\CTL\\*", FILE_READONLY | FILE_ARCHIVED, visibleFiles},
      {"C:\\CTL\\*.CTL", FILE_NORMAL, {"R0000001.CTL", "R0000002.CTL", "R0000012.CTL"}},
      {"C:\\CTL\\*.ctl", FILE_HIDDEN, {"Hidden.CTL", "R0000001.CTL", "R0000002.CTL", "R0000012.CTL"}},
      {"C:\\CTL\\*.CTL", FILE_HIDDEN | FILE_SYSTEM,
       {"Hidden.CTL", "R0000001.CTL", "R0000002.CTL", "R0000012.CTL", "Sys.CTL"}},
      {"C:\\CTL\\R000000?.CTL", FILE_NORMAL, {"R0000001.CTL", "R0000002.CTL"}},
      {"C:\\CTL\\*.*", FILE_DIRECTORY,
       {".", "..", "notes.txt", "R0000001.CTL", "R0000002.CTL", "R0000012.CTL", "README", "SUB"}},
      {"C:\\CTL\\*", MUST_HAVE_DIRECTORY, {".", "..", "SUB"}},
      {"C:\\CTL\\*", MUST_HAVE_HIDDEN, {"Hidden.CTL"}},
      {"C:\\CTL\\*", MUST_HAVE_READONLY, {"notes.txt"}},
      {"C:\\CTL\\readme", FILE_NORMAL, {"README"}},
      {"C:\\*", FILE_DIRECTORY, {"CTL"}},  // a root has no "." and ".."
      {"C:\\CTL\\*.XYZ", FILE_NORMAL, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(List(c.spec, c.mask), c.expected) << c.spec << " mask 0x" << std::hex << c.mask;
}

TEST_F(FindTest, NoMatchAndMissingDirectory) {
  std::vector<std::byte> buffer(1024);
  HDIR dir = HDIR_CREATE;
  ULONG count = 1;
  EXPECT_EQ(DosFindFirst("C:\\CTL\\*.XYZ", &dir, FILE_NORMAL, buffer.data(), 1024, &count, FIL_STANDARD),
            ERROR_NO_MORE_FILES);
  EXPECT_EQ(count, 0u);
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\NODIR\\*", &dir, FILE_NORMAL, buffer.data(), 1024, &count, FIL_STANDARD),
            ERROR_PATH_NOT_FOUND);
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\CTL\\*", &dir, FILE_NORMAL, buffer.data(), 1024, &count, 7), ERROR_INVALID_LEVEL);
}

TEST_F(FindTest, EntriesArePackedAlignedAndFilled) {
  std::vector<std::byte> buffer(4096);
  HDIR dir = HDIR_CREATE;
  ULONG count = 3;
  ASSERT_EQ(DosFindFirst("C:\\CTL\\R*", &dir, FILE_NORMAL, buffer.data(), 4096, &count, FIL_STANDARD), NO_ERROR);
  ASSERT_EQ(count, 3u);
  auto entries = Entries<FILEFINDBUF3>(buffer, count);
  const ULONG unpadded = offsetof(FILEFINDBUF3, achName) + 12 + 1;
  EXPECT_EQ(entries[0]->oNextEntryOffset, (unpadded + 3) & ~3u);
  EXPECT_EQ(entries[1]->oNextEntryOffset, (unpadded + 3) & ~3u);
  EXPECT_EQ(entries[2]->oNextEntryOffset, 0u);
  EXPECT_STREQ(entries[1]->achName, "R0000002.CTL");
  EXPECT_EQ(entries[1]->cchName, 12u);
  EXPECT_EQ(entries[1]->cbFile, 10u);
  EXPECT_EQ(entries[1]->cbFileAlloc, 512u);
  EXPECT_EQ(entries[1]->attrFile, FILE_ARCHIVED);
  EXPECT_GE(entries[1]->fdateLastWrite.year, 40u);  // written this century

  count = 5;
  ASSERT_EQ(DosFindNext(dir, buffer.data(), 4096, &count), NO_ERROR);
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(Entries<FILEFINDBUF3>(buffer, 1)[0]->achName, "README");
  count = 5;
  EXPECT_EQ(DosFindNext(dir, buffer.data(), 4096, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(DosFindClose(dir), NO_ERROR);
  EXPECT_EQ(DosFindNext(dir, buffer.data(), 4096, &count), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFindClose(dir), ERROR_INVALID_HANDLE);
}

TEST_F(FindTest, OnlyWhatFitsTheBuffer) {
  const ULONG oneEntry = offsetof(FILEFINDBUF3, achName) + 12 + 1;
  std::vector<std::byte> buffer(oneEntry + 8);
  HDIR dir = HDIR_CREATE;
  ULONG count = 1;
  EXPECT_EQ(DosFindFirst("C:\\CTL\\R*.CTL", &dir, FILE_NORMAL, buffer.data(), oneEntry - 1, &count, FIL_STANDARD),
            ERROR_BUFFER_OVERFLOW);
  count = 10;
  ASSERT_EQ(DosFindFirst("C:\\CTL\\R*.CTL", &dir, FILE_NORMAL, buffer.data(), oneEntry + 8, &count, FIL_STANDARD),
            NO_ERROR);
  EXPECT_EQ(count, 1u);
  // Nothing is skipped when the next call's buffer is too small.
  count = 10;
  EXPECT_EQ(DosFindNext(dir, buffer.data(), 8, &count), ERROR_BUFFER_OVERFLOW);
  count = 10;
  ASSERT_EQ(DosFindNext(dir, buffer.data(), oneEntry, &count), NO_ERROR);
  EXPECT_STREQ(Entries<FILEFINDBUF3>(buffer, 1)[0]->achName, "R0000002.CTL");
  DosFindClose(dir);
}

TEST_F(FindTest, LevelTwoReportsTheEaListSize) {
  std::vector<std::byte> buffer(4096);
  HDIR dir = HDIR_CREATE;
  ULONG count = 10;
  ASSERT_EQ(DosFindFirst("C:\\CTL\\*.txt", &dir, FILE_READONLY, buffer.data(), 4096, &count, FIL_QUERYEASIZE),
            NO_ERROR);
  ASSERT_EQ(count, 1u);
  const auto* notes = Entries<FILEFINDBUF4>(buffer, 1)[0];
  EXPECT_STREQ(notes->achName, "notes.txt");
  EXPECT_EQ(notes->attrFile, FILE_READONLY);
  EXPECT_EQ(notes->cbList, Fea2ListSize({{0, "NOTE", MakeAsciiEaValue("remember")}}));
  DosFindClose(dir);

  dir = HDIR_CREATE;
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\CTL\\README", &dir, FILE_NORMAL, buffer.data(), 4096, &count, FIL_QUERYEASIZE),
            NO_ERROR);
  EXPECT_EQ(Entries<FILEFINDBUF4>(buffer, 1)[0]->cbList, 4u);
  DosFindClose(dir);
}

TEST_F(FindTest, SearchHandles) {
  std::vector<std::byte> a(4096), b(4096);
  HDIR first = HDIR_CREATE, second = HDIR_CREATE;
  ULONG count = 1;
  ASSERT_EQ(DosFindFirst("C:\\CTL\\R*", &first, FILE_NORMAL, a.data(), 4096, &count, FIL_STANDARD), NO_ERROR);
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\CTL\\*.txt", &second, FILE_READONLY, b.data(), 4096, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_NE(first, second);
  EXPECT_NE(first, HDIR_SYSTEM);
  count = 1;
  ASSERT_EQ(DosFindNext(first, a.data(), 4096, &count), NO_ERROR);
  EXPECT_STREQ(Entries<FILEFINDBUF3>(a, 1)[0]->achName, "R0000002.CTL");
  EXPECT_EQ(DosFindNext(second, b.data(), 4096, &count), ERROR_NO_MORE_FILES);
  DosFindClose(first);
  DosFindClose(second);

  // The system handle is reused without closing it first.
  HDIR system = HDIR_SYSTEM;
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\CTL\\R*", &system, FILE_NORMAL, a.data(), 4096, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(system, HDIR_SYSTEM);
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\CTL\\README", &system, FILE_NORMAL, a.data(), 4096, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(DosFindNext(system, a.data(), 4096, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(DosFindClose(HDIR_SYSTEM), NO_ERROR);

  HDIR unknown = 4711;
  count = 1;
  EXPECT_EQ(DosFindFirst("C:\\CTL\\*", &unknown, FILE_NORMAL, a.data(), 4096, &count, FIL_STANDARD),
            ERROR_INVALID_HANDLE);
}

TEST_F(FindTest, FatDrivesShowOnlyUpperCaseNames) {
  prefix.AddDrive('D', FileSystemType::FAT);
  for (const char* name : {"UPPER.TXT", "lower.txt", "TOOLONGNAME.TXT"})
    prefix.WriteHostFile(fs::path("drives/D") / name, "x");
  EXPECT_EQ(List("D:\\*.*", FILE_NORMAL), Names{"UPPER.TXT"});
}

TEST_F(FindTest, NotReadyDrive) {
  prefix.Configure([](SystemConfig& config) { config.drives['C'].notReady = true; });
  std::vector<std::byte> buffer(1024);
  HDIR dir = HDIR_CREATE;
  ULONG count = 1;
  EXPECT_EQ(DosFindFirst("C:\\*", &dir, FILE_NORMAL, buffer.data(), 1024, &count, FIL_STANDARD), ERROR_NOT_READY);
}

}  // namespace
