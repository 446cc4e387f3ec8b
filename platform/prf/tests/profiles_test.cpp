// The Prf calls as OS/2 programs use them: entries, lists, deletions,
// handles -1/-2/0, the running pair, sharing within a process and the
// write-back rules across processes (simulated here by changing the file
// on disk; real processes in multiprocess_test.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "dos/companion.h"
#include "dos/os2err.h"
#include "ini_bytes.h"
#include "prf/ini_file.h"
#include "prf/profile_internal.h"
#include "prf/shell_hook.h"
#include "profile_fixture.h"

namespace os2::prf::test {
namespace {

class PrfTest : public ProfileTest {};

TEST_F(PrfTest, OpenCreatesAMissingFileAsAnEmptyProfile) {
  HINI hini = PrfOpenProfile(0, "C:\\new.ini");
  ASSERT_NE(hini, 0u);
  EXPECT_EQ(HostBytes("new.ini"), Bytes(20).Dword(0, 0xFFFFFFFF).Dword(4, 20).Dword(8, 20).AsString());
  ULONG size = 99;
  EXPECT_TRUE(PrfQueryProfileSize(hini, nullptr, nullptr, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(PrfCloseProfile(hini));
  EXPECT_FALSE(PrfCloseProfile(hini));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INVALID_INI_FILE_HANDLE);
}

TEST_F(PrfTest, OpenRefusesDamagedFilesAndMissingFolders) {
  prefix.WriteHostFile("drives/C/bad.ini", SmallProfileBytes().AsString().substr(0, 100));
  EXPECT_EQ(PrfOpenProfile(0, "C:\\bad.ini"), 0u);
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INI_FILE_CORRUPT);
  EXPECT_EQ(PrfOpenProfile(0, "C:\\nofolder\\x.ini"), 0u);
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_OPENING_INI_FILE);
}

TEST_F(PrfTest, ReadsAFileMadeByteByByte) {
  prefix.WriteHostFile("drives/C/made.ini", SmallProfileBytes().AsString());
  HINI hini = PrfOpenProfile(0, "c:\\MADE.INI");
  ASSERT_NE(hini, 0u);
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"App", "B"}));
  EXPECT_EQ(Get(hini, "App", nullptr), List({"K1", "K2"}));
  EXPECT_EQ(Get(hini, "App", "K1"), "\x01\x02");
  EXPECT_EQ(Get(hini, "App", "K2"), "");
  EXPECT_EQ(Get(hini, "B", "x"), Str("yz"));
  EXPECT_EQ(Get(hini, "app", "K1"), "<missing>");  // names are case-dependent
  PrfCloseProfile(hini);
}

TEST_F(PrfTest, WritesKeepOrderAndReplaceInPlace) {
  HINI hini = PrfOpenProfile(0, "C:\\order.ini");
  PrfWriteProfileString(hini, "Second", "b", "1");
  PrfWriteProfileString(hini, "First", "z", "1");
  PrfWriteProfileString(hini, "First", "a", "1");
  PrfWriteProfileString(hini, "Second", "b", "replaced");
  PrfWriteProfileString(hini, "Second", "a", "");
  const char binary[] = {0, 1, 2, '\xff'};
  PrfWriteProfileData(hini, "First", "bin", binary, sizeof binary);
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"Second", "First"}));
  EXPECT_EQ(Get(hini, "First", nullptr), List({"z", "a", "bin"}));
  EXPECT_EQ(Get(hini, "Second", nullptr), List({"b", "a"}));
  EXPECT_EQ(Get(hini, "Second", "b"), Str("replaced"));
  EXPECT_EQ(Get(hini, "Second", "a"), Str(""));
  EXPECT_EQ(Get(hini, "First", "bin"), std::string(binary, sizeof binary));
  ASSERT_TRUE(PrfCloseProfile(hini));

  hini = PrfOpenProfile(0, "C:\\order.ini");  // the same, read back from the file
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"Second", "First"}));
  EXPECT_EQ(Get(hini, "First", nullptr), List({"z", "a", "bin"}));
  EXPECT_EQ(Get(hini, "First", "bin"), std::string(binary, sizeof binary));
  PrfCloseProfile(hini);
}

TEST_F(PrfTest, ValuesUpTo65535Bytes) {
  HINI hini = PrfOpenProfile(0, "C:\\big.ini");
  std::string largest(65535, 'x'), tooLarge(65536, 'y');
  EXPECT_TRUE(PrfWriteProfileData(hini, "App", "largest", largest.data(), 65535));
  EXPECT_FALSE(PrfWriteProfileData(hini, "App", "too large", tooLarge.data(), 65536));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INVALID_PARM);
  EXPECT_FALSE(PrfWriteProfileString(hini, "App", "too large", tooLarge.c_str()));  // 65,537 with the zero
  ASSERT_TRUE(PrfCloseProfile(hini));
  hini = PrfOpenProfile(0, "C:\\big.ini");
  EXPECT_EQ(Get(hini, "App", nullptr), List({"largest"}));
  EXPECT_EQ(Get(hini, "App", "largest"), largest);
  PrfCloseProfile(hini);
}

TEST_F(PrfTest, NullDataDeletesAKeyNullKeyTheApplication) {
  HINI hini = PrfOpenProfile(0, "C:\\del.ini");
  for (const char* key : {"k1", "k2"}) PrfWriteProfileString(hini, "A", key, "v");
  PrfWriteProfileString(hini, "B", "k", "v");
  PrfWriteProfileString(hini, "C", "k", "v");
  EXPECT_TRUE(PrfWriteProfileData(hini, "A", "k1", nullptr, 0));
  EXPECT_EQ(Get(hini, "A", nullptr), List({"k2"}));
  EXPECT_TRUE(PrfWriteProfileString(hini, "A", "k2", nullptr));  // its last key: A goes
  EXPECT_TRUE(PrfWriteProfileData(hini, "B", nullptr, nullptr, 0));
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"C"}));
  EXPECT_EQ(Get(hini, "A", nullptr), "<missing>");
  EXPECT_TRUE(PrfWriteProfileData(hini, "Nothing", "there", nullptr, 0));
  EXPECT_FALSE(PrfWriteProfileData(hini, nullptr, "k", "v", 1));
  ASSERT_TRUE(PrfCloseProfile(hini));
  hini = PrfOpenProfile(0, "C:\\del.ini");
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"C"}));
  PrfCloseProfile(hini);
}

TEST_F(PrfTest, StringIntAndBufferRules) {
  HINI hini = PrfOpenProfile(0, "C:\\s.ini");
  PrfWriteProfileString(hini, "A", "text", "hello");
  PrfWriteProfileString(hini, "A", "num", "  -42abc");
  PrfWriteProfileString(hini, "A", "huge", "99999999999");
  PrfWriteProfileString(hini, "A", "word", "abc");
  char buffer[8];
  EXPECT_EQ(PrfQueryProfileString(hini, "A", "text", "dflt", buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(PrfQueryProfileString(hini, "A", "text", "dflt", buffer, 4), 4u);
  EXPECT_STREQ(buffer, "hel");
  EXPECT_EQ(PrfQueryProfileString(hini, "A", "missing", "dflt", buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(PrfQueryProfileString(hini, "A", "missing", nullptr, buffer, sizeof buffer), 0u);
  EXPECT_EQ(PrfQueryProfileInt(hini, "A", "num", 7), -42);
  EXPECT_EQ(PrfQueryProfileInt(hini, "A", "huge", 7), 2147483647);
  EXPECT_EQ(PrfQueryProfileInt(hini, "A", "word", 7), 0);
  EXPECT_EQ(PrfQueryProfileInt(hini, "A", "missing", 7), 7);

  ULONG length = 3;
  EXPECT_FALSE(PrfQueryProfileData(hini, "A", "text", buffer, &length));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::string(buffer, 3), "hel");
  length = 10;
  EXPECT_FALSE(PrfQueryProfileData(hini, "A", "missing", buffer, &length));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_NOT_IN_IDX);
  PrfCloseProfile(hini);
}

TEST_F(PrfTest, RunningHandlesNameThePair) {
  EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "U", "k", "user"));
  EXPECT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "S", "k", "system"));
  EXPECT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "U", "k", "system's U"));
  EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Both", "k", "to the user"));
  // Written through at once: the files already hold them.
  IniFile user, system;
  std::string userBytes = HostBytes("OS2/OS2.INI"), systemBytes = HostBytes("OS2/OS2SYS.INI");
  ASSERT_TRUE(IniFile::Parse(std::as_bytes(std::span(userBytes.data(), userBytes.size())), user));
  ASSERT_TRUE(IniFile::Parse(std::as_bytes(std::span(systemBytes.data(), systemBytes.size())), system));
  EXPECT_EQ(user.ApplicationList(), List({"U", "Both"}));
  EXPECT_EQ(system.ApplicationList(), List({"S", "U"}));

  EXPECT_EQ(Get(HINI_PROFILE, "U", "k"), Str("user"));  // the user profile first
  EXPECT_EQ(Get(HINI_PROFILE, "S", "k"), Str("system"));
  EXPECT_EQ(Get(HINI_PROFILE, nullptr, nullptr), List({"U", "Both", "S"}));
  EXPECT_EQ(Get(HINI_SYSTEMPROFILE, "Both", "k"), "<missing>");
  EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));

  // An opened handle on the running file shares its contents at once.
  HINI byPath = PrfOpenProfile(0, "c:\\os2\\os2.ini");
  ASSERT_NE(byPath, 0u);
  EXPECT_EQ(Get(byPath, "U", "k"), Str("user"));
  PrfWriteProfileString(byPath, "FromPath", "k", "v");
  EXPECT_EQ(Get(HINI_USERPROFILE, "FromPath", "k"), Str("v"));
  PrfWriteProfileString(HINI_USERPROFILE, "FromRunning", "k", "w");
  EXPECT_EQ(Get(byPath, "FromRunning", "k"), Str("w"));
  PrfCloseProfile(byPath);
}

TEST_F(PrfTest, TwoHandlesOnOneFileSeeEachOthersWritesAtOnce) {
  HINI first = PrfOpenProfile(0, "C:\\shared.ini");
  HINI second = PrfOpenProfile(0, "C:\\SHARED.INI");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  PrfWriteProfileString(first, "A", "k", "one");
  EXPECT_EQ(Get(second, "A", "k"), Str("one"));
  PrfWriteProfileData(second, "A", nullptr, nullptr, 0);
  EXPECT_EQ(Get(first, "A", "k"), "<missing>");
  PrfWriteProfileString(second, "B", "k", "two");
  // Closing one handle writes nothing yet; the last one does.
  PrfCloseProfile(second);
  EXPECT_EQ(Get(first, "B", "k"), Str("two"));
  PrfCloseProfile(first);
  HINI again = PrfOpenProfile(0, "C:\\shared.ini");
  EXPECT_EQ(Get(again, nullptr, nullptr), List({"B"}));
  PrfCloseProfile(again);
}

std::string Serialized(const IniFile& ini) {
  auto bytes = ini.Serialize();
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// Another process's write-back, done behind the layer's back (replacing
// the file as the layer does).
void ReplaceOnDisk(const std::filesystem::path& host, const IniFile& ini) {
  std::filesystem::path temporary = host;
  temporary += ":other";
  std::ofstream(temporary, std::ios::binary) << Serialized(ini);
  std::filesystem::rename(temporary, host);
}

TEST_F(PrfTest, BatchedWritesMergeWithWhatAnotherProcessWrote) {
  HINI hini = PrfOpenProfile(0, "C:\\merge.ini");
  PrfWriteProfileString(hini, "Mine", "k", "mine");
  PrfWriteProfileString(hini, "Theirs", "gone", "x");
  PrfWriteProfileData(hini, "Theirs", "gone", nullptr, 0);
  PrfWriteProfileString(hini, "Shared", "both", "mine");
  PrfWriteProfileData(hini, "Dropped", nullptr, nullptr, 0);
  // Batched: nothing on disk yet.
  EXPECT_EQ(HostBytes("merge.ini").size(), 20u);

  IniFile theirs;
  theirs.Set("Theirs", "k", {std::byte{'t'}});
  theirs.Set("Theirs", "gone", {std::byte{'t'}});
  theirs.Set("Shared", "both", {std::byte{'t'}});
  theirs.Set("Shared", "only theirs", {std::byte{'t'}});
  theirs.Set("Dropped", "k", {std::byte{'t'}});
  ReplaceOnDisk(Host("merge.ini"), theirs);

  ASSERT_TRUE(PrfFlushProfile(hini));
  PrfCloseProfile(hini);
  hini = PrfOpenProfile(0, "C:\\merge.ini");
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"Theirs", "Shared", "Mine"}));
  EXPECT_EQ(Get(hini, "Theirs", nullptr), List({"k"}));
  EXPECT_EQ(Get(hini, "Shared", nullptr), List({"both", "only theirs"}));
  EXPECT_EQ(Get(hini, "Shared", "both"), Str("mine"));
  PrfCloseProfile(hini);
}

// Set again while batched, a value replaces its waiting copy: merged onto a
// file another process replaced, each entry keeps the place of its first
// write, and one deleted and set again comes last.
TEST_F(PrfTest, ValuesSetAgainWhileBatchedKeepTheirPlaceInTheMerge) {
  HINI hini = PrfOpenProfile(0, "C:\\again.ini");
  PrfWriteProfileString(hini, "App", "first", "1");
  PrfWriteProfileString(hini, "App", "second", "2");
  PrfWriteProfileString(hini, "App", "third", "3");
  const std::string large(5000, 'x');  // large values replace their waiting copy
  for (const char* value : {"4", "5", "6"}) PrfWriteProfileString(hini, "App", "first", (large + value).c_str());
  PrfWriteProfileData(hini, "App", "second", nullptr, 0);
  PrfWriteProfileString(hini, "App", "second", "7");
  IniFile theirs;
  theirs.Set("Theirs", "k", {std::byte{'t'}});
  ReplaceOnDisk(Host("again.ini"), theirs);

  ASSERT_TRUE(PrfFlushProfile(hini));
  PrfCloseProfile(hini);
  hini = PrfOpenProfile(0, "C:\\again.ini");
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"Theirs", "App"}));
  EXPECT_EQ(Get(hini, "App", nullptr), List({"first", "third", "second"}));
  EXPECT_EQ(Get(hini, "App", "first"), Str((large + "6").c_str()));
  EXPECT_EQ(Get(hini, "App", "second"), Str("7"));
  PrfCloseProfile(hini);
}

// Merged onto a file another process replaced, the batch comes out as its
// writes left it: a key set several times holds its last value, and an
// application stands where its first write put it, even when the key that
// made it was deleted again.
TEST_F(PrfTest, AMergeGivesWhatTheBatchedWritesGaveInTheirOrder) {
  HINI hini = PrfOpenProfile(0, "C:\\order.ini");
  PrfWriteProfileString(hini, "Early", "removed", "x");
  PrfWriteProfileString(hini, "Later", "k", "1");
  PrfWriteProfileString(hini, "Early", "kept", "2");
  PrfWriteProfileData(hini, "Early", "removed", nullptr, 0);
  for (const char* value : {"a", "b", "c"}) PrfWriteProfileString(hini, "Later", "k", value);
  IniFile theirs;
  theirs.Set("Theirs", "k", {std::byte{'t'}});
  ReplaceOnDisk(Host("order.ini"), theirs);

  ASSERT_TRUE(PrfCloseProfile(hini));
  hini = PrfOpenProfile(0, "C:\\order.ini");
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"Theirs", "Early", "Later"}));
  EXPECT_EQ(Get(hini, "Early", nullptr), List({"kept"}));
  EXPECT_EQ(Get(hini, "Early", "kept"), Str("2"));
  EXPECT_EQ(Get(hini, "Later", "k"), Str("c"));
  PrfCloseProfile(hini);
}

// A write through the running profile that cannot reach the disk is taken
// back without touching what an opened handle still holds back for the same
// file: that value is read, and written at the close, as it was.
TEST_F(PrfTest, AFailedWriteThroughLeavesTheChangesAHandleHoldsBack) {
  HINI hini = PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
  PrfWriteProfileString(hini, "Mine", "k", "waiting");
  ASSERT_EQ(dos::WriteAttributes(Host("OS2/OS2.INI"), false, FILE_READONLY), NO_ERROR);
  EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "Mine", "k", "refused"));
  EXPECT_EQ(Get(hini, "Mine", "k"), Str("waiting"));
  EXPECT_EQ(Get(HINI_USERPROFILE, "Mine", "k"), Str("waiting"));
  ASSERT_EQ(dos::WriteAttributes(Host("OS2/OS2.INI"), false, 0), NO_ERROR);
  ASSERT_TRUE(PrfCloseProfile(hini));
  hini = PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
  EXPECT_EQ(Get(hini, "Mine", "k"), Str("waiting"));
  PrfCloseProfile(hini);
}

// A closed profile stays parsed for the next open, but only while the file
// is the one it read: replaced or deleted behind the layer's back, the next
// open reads it as it is now.
TEST_F(PrfTest, OpeningAgainSeesTheFileAsItIsNow) {
  HINI hini = PrfOpenProfile(0, "C:\\again.ini");
  PrfWriteProfileString(hini, "Mine", "k", "mine");
  ASSERT_TRUE(PrfCloseProfile(hini));
  hini = PrfOpenProfile(0, "C:\\again.ini");
  EXPECT_EQ(Get(hini, "Mine", "k"), Str("mine"));
  PrfCloseProfile(hini);

  IniFile theirs;
  theirs.Set("Theirs", "k", {std::byte{'t'}});
  ReplaceOnDisk(Host("again.ini"), theirs);
  hini = PrfOpenProfile(0, "C:\\again.ini");
  EXPECT_EQ(Get(hini, nullptr, nullptr), List({"Theirs"}));
  PrfCloseProfile(hini);

  std::filesystem::remove(Host("again.ini"));
  hini = PrfOpenProfile(0, "C:\\again.ini");
  ASSERT_NE(hini, 0u);
  EXPECT_EQ(Get(hini, "Theirs", "k"), "<missing>");
  EXPECT_EQ(HostBytes("again.ini").size(), 20u);  // created empty again
  PrfCloseProfile(hini);
}

TEST_F(PrfTest, RunningProfileReadsWhatAnotherProcessWrote) {
  PrfWriteProfileString(HINI_USERPROFILE, "A", "k", "mine");
  IniFile theirs;
  theirs.Set("A", "k", {std::byte{'t'}, std::byte{0}});
  theirs.Set("B", "new", {std::byte{0}});
  ReplaceOnDisk(Host("OS2/OS2.INI"), theirs);
  EXPECT_EQ(Get(HINI_USERPROFILE, "A", "k"), Str("t"));
  EXPECT_EQ(Get(HINI_USERPROFILE, nullptr, nullptr), List({"A", "B"}));
}

TEST_F(PrfTest, WriteFailuresAreReported) {
  HINI hini = PrfOpenProfile(0, "C:\\ro.ini");
  PrfCloseProfile(hini);
  prefix.Configure([](dos::SystemConfig& config) { config.drives['C'].writeProtected = true; });
  hini = PrfOpenProfile(0, "C:\\ro.ini");
  ASSERT_NE(hini, 0u);  // reading is fine
  PrfWriteProfileString(hini, "A", "k", "v");
  EXPECT_FALSE(PrfCloseProfile(hini));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INI_WRITE_FAIL);
  EXPECT_EQ(PrfOpenProfile(0, "C:\\cannot-create.ini"), 0u);
  EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "A", "k", "v"));
}

// A drive with room for 60 KB: a profile that would grow past it is not
// written, by path or running, and keeps its bytes; one that fits is.
TEST_F(PrfTest, WritesHonourTheDrivesCapacity) {
  const std::string big(60000, 'x');
  HINI hini = PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
  PrfWriteProfileString(hini, "Small", "k", "v");
  ASSERT_TRUE(PrfCloseProfile(hini));
  const std::string before = HostBytes("OS2/OS2.INI");
  prefix.Configure([](dos::SystemConfig& config) { config.drives['C'].capacity = 60 * 1024; });

  hini = PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
  for (const char* key : {"a", "b", "c"}) PrfWriteProfileString(hini, "Big", key, big.c_str());
  EXPECT_FALSE(PrfCloseProfile(hini));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INI_WRITE_FAIL);
  EXPECT_EQ(HostBytes("OS2/OS2.INI"), before);

  PrfWriteProfileString(HINI_USERPROFILE, "Big", "a", big.c_str());
  EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "Big", "b", big.c_str()));
  EXPECT_EQ(Get(HINI_USERPROFILE, "Big", "b"), "<missing>");  // memory shows the file again
  EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Small", "k", "still fits"));
  EXPECT_EQ(Get(HINI_USERPROFILE, "Small", "k"), Str("still fits"));
}

// A write kept from the disk leaves its Control Program cause for the
// thread to ask for, once: at the close of a profile opened by path (whose
// changes are then forgotten), and when a missing file cannot even be
// created.
TEST_F(PrfTest, AFailedWriteLeavesItsDriveCauseToBeAskedForOnce) {
  const std::string big(60000, 'x');
  struct Case {
    const char* file;
    const char* missing;
    std::function<void(dos::DriveConfig&)> fault;
    APIRET cause;
  } cases[] = {
      {"C:\\FULL.INI", "C:\\FULLNEW.INI", [](dos::DriveConfig& d) { d.capacity = 1; }, ERROR_DISK_FULL},
      {"C:\\PROTECT.INI", "C:\\PROTNEW.INI", [](dos::DriveConfig& d) { d.writeProtected = true; },
       ERROR_WRITE_PROTECT},
  };
  TakeProfileWriteError();  // what earlier tests of this thread left
  for (const Case& c : cases) {
    HINI hini = PrfOpenProfile(0, c.file);
    PrfWriteProfileString(hini, "Small", "k", "v");
    ASSERT_TRUE(PrfCloseProfile(hini)) << c.file;
    EXPECT_EQ(TakeProfileWriteError(), NO_ERROR) << c.file;  // a write that went through leaves none
    prefix.Configure([&](dos::SystemConfig& config) { c.fault(config.drives['C']); });

    hini = PrfOpenProfile(0, c.file);
    PrfWriteProfileString(hini, "Big", "k", big.c_str());
    EXPECT_FALSE(PrfCloseProfile(hini)) << c.file;
    EXPECT_EQ(TakeProfileWriteError(), c.cause) << c.file;
    EXPECT_EQ(TakeProfileWriteError(), NO_ERROR) << c.file;
    hini = PrfOpenProfile(0, c.file);  // the change is taken back, not left to go out later
    EXPECT_EQ(Get(hini, "Big", "k"), "<missing>") << c.file;
    PrfCloseProfile(hini);

    EXPECT_EQ(PrfOpenProfile(0, c.missing), 0u) << c.file;
    EXPECT_EQ(TakeProfileWriteError(), c.cause) << c.file;
    prefix.Configure([](dos::SystemConfig& config) {
      dos::DriveConfig& drive = config.drives['C'];
      drive.capacity = 0;
      drive.writeProtected = false;
    });
  }
}

TEST_F(PrfTest, QueryProfileAnswersThePairInTwoSteps) {
  PRFPROFILE pair;
  ASSERT_TRUE(PrfQueryProfile(0, &pair));
  EXPECT_EQ(pair.cchUserName, sizeof "C:\\OS2\\OS2.INI");
  EXPECT_EQ(pair.cchSysName, sizeof "C:\\OS2\\OS2SYS.INI");
  std::string user(pair.cchUserName + 1, 'x'), system(pair.cchSysName + 1, 'x');
  pair.pszUserName = user.data();
  pair.pszSysName = system.data();
  pair.cchUserName += 1;
  pair.cchSysName += 1;
  ASSERT_TRUE(PrfQueryProfile(0, &pair));
  EXPECT_STREQ(user.c_str(), "C:\\OS2\\OS2.INI");
  EXPECT_STREQ(system.c_str(), "C:\\OS2\\OS2SYS.INI");
}

int restarts = 0;
BOOL CountRestart() {
  ++restarts;
  return TRUE;
}

TEST_F(PrfTest, ResetSwitchesThePairAndRestartsTheShell) {
  HINI other = PrfOpenProfile(0, "C:\\OS2\\OS21.INI");
  PrfWriteProfileString(other, "New", "k", "user2");
  PrfCloseProfile(other);
  PrfCloseProfile(PrfOpenProfile(0, "C:\\OS2\\OS2SYS1.INI"));
  PrfWriteProfileString(HINI_USERPROFILE, "Old", "k", "user1");

  restarts = 0;
  SetShellRestartHook(&CountRestart);
  std::string userName = "c:\\os2\\os21.ini", systemName = "C:\\OS2\\OS2SYS1.INI";
  PRFPROFILE pair{static_cast<ULONG>(userName.size() + 1), userName.data(),
                  static_cast<ULONG>(systemName.size() + 1), systemName.data()};
  ASSERT_TRUE(PrfReset(0, &pair));
  SetShellRestartHook(nullptr);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(dos::CurrentSystemState().userProfile, "C:\\OS2\\OS21.INI");
  EXPECT_EQ(dos::CurrentSystemState().systemProfile, "C:\\OS2\\OS2SYS1.INI");
  EXPECT_EQ(Get(HINI_USERPROFILE, "New", "k"), Str("user2"));
  EXPECT_EQ(Get(HINI_USERPROFILE, "Old", "k"), "<missing>");

  std::string missing = "C:\\OS2\\NONE.INI";
  pair.pszUserName = missing.data();
  EXPECT_FALSE(PrfReset(0, &pair));
  EXPECT_EQ(dos::CurrentSystemState().userProfile, "C:\\OS2\\OS21.INI");
  prefix.WriteHostFile("drives/C/OS2/BAD.INI", "not a profile at all");
  std::string bad = "C:\\OS2\\BAD.INI";
  pair.pszUserName = bad.data();
  EXPECT_FALSE(PrfReset(0, &pair));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INI_FILE_CORRUPT);
}

}  // namespace
}  // namespace os2::prf::test
