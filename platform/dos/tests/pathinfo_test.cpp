// DosQueryPathInfo, DosSetPathInfo and DosEnumAttribute as OS/2 programs
// use them: the backup's save of a whole attribute list and its restore.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "dos/companion.h"
#include "dos/dos.h"
#include "dos/ealist.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

// The multiplier 31 is odd, so the bytes repeat only every 256 positions: a value shifted by a
// byte or cut short doesn't compare equal. The seed tells values apart; Filled(3, 1) gives 1, 32,
// 63.
std::vector<std::byte> Filled(size_t size, int seed) {
  std::vector<std::byte> value(size);
  for (size_t i = 0; i < size; ++i) value[i] = std::byte((i * 31 + seed) & 0xFF);
  return value;
}

// Decoded copy of one enumerated entry. It isn't the buffer's layout: there a length byte follows
// the flags, and the name sits inline after the value length with a terminating zero. Never copy a
// buffer over this struct.
struct Dena2 {
  ULONG next;
  BYTE flags;
  std::string name;
  USHORT valueLength;
};

class PathInfoTest : public os2::test::PrefixTest {
 protected:
  // 1000 bytes is deliberately no multiple of a sector or cluster, so the rounding of the
  // allocated size shows. The mixed case of both names lets tests reach them in other spellings.
  void SetUp() override {
    prefix.WriteHostFile("drives/C/Data.bin", std::string(1000, 'x'));
    fs::create_directories(prefix.DriveDir('C') / "Folder");
  }

  // Encodes the set into a local list that lives until the call returns. Tests that need a
  // malformed list edit the bytes themselves and use SetList.
  APIRET SetEas(std::string_view path, const EaSet& eas, ULONG* oError = nullptr) {
    Bytes list = EncodeFea2List(eas);
    return SetList(path, list, oError);
  }

  // Takes raw bytes, so a damaged list reaches DosSetPathInfo unchanged. Pass oError only where
  // the call is expected to fail on a particular entry; it receives that entry's byte offset in
  // the list.
  static APIRET SetList(std::string_view path, Bytes& list, ULONG* oError = nullptr) {
    EAOP2 eaop;
    eaop.fpFEA2List = list.data();
    APIRET rc = DosSetPathInfo(path, FIL_QUERYEASIZE, &eaop, sizeof eaop, DSPI_WRTTHRU);
    if (oError) *oError = eaop.oError;
    return rc;
  }

  // Level 3 into a buffer of `room` bytes; `block` gets the FEA2LIST returned.
  static APIRET QueryList(std::string_view path, const std::vector<std::string>& names, Bytes& block,
                          ULONG room = 65535) {
    Bytes request = EncodeGea2List(names);
    block.assign(room, std::byte{0});
    // The buffer's first ULONG works both ways: it goes in as the room available and comes back as
    // the length of the list. So `room` must be at least 4.
    std::memcpy(block.data(), &room, 4);
    EAOP2 eaop;
    eaop.fpGEA2List = request.data();
    eaop.fpFEA2List = block.data();
    APIRET rc = DosQueryPathInfo(path, FIL_QUERYEASFROMLIST, &eaop, sizeof eaop);
    if (rc == NO_ERROR) {
      ULONG size = 0;
      std::memcpy(&size, block.data(), 4);
      // Trimmed to the returned length, the block can be compared whole with an EncodeFea2List
      // result. After an error it keeps its full `room` size and holds no list.
      block.resize(size);
    }
    return rc;
  }

  // `count` goes in as the most entries wanted, 0xFFFFFFFF meaning as many as fit, and comes back
  // as the number returned. Set it again before each call. `entry` is the one-based position of
  // the first attribute to return.
  static APIRET Enumerate(const char* path, ULONG entry, ULONG& count, std::vector<Dena2>& out,
                          ULONG room = 4096) {
    // The non-zero filler makes the terminator check below meaningful: a zero after the name must
    // have been written by the call.
    Bytes buffer(room, std::byte{0xEE});
    APIRET rc = DosEnumAttribute(ENUMEA_REFTYPE_PATH, path, entry, buffer.data(), room, &count,
                                 ENUMEA_LEVEL_NO_VALUE);
    out.clear();
    size_t at = 0;
    // The count ends the walk, not the zero `next` of the last entry. After an error nothing is
    // decoded and `out` stays empty.
    for (ULONG i = 0; rc == NO_ERROR && i < count; ++i) {
      // Fields are copied out by offset: next at 0, flags at 4, name length at 5, value length at
      // 6, name at 8. For "Zeta" the terminator is therefore at 12.
      Dena2 d;
      std::memcpy(&d.next, buffer.data() + at, 4);
      d.flags = static_cast<BYTE>(buffer[at + 4]);
      auto nameLength = static_cast<BYTE>(buffer[at + 5]);
      std::memcpy(&d.valueLength, buffer.data() + at + 6, 2);
      d.name.assign(reinterpret_cast<const char*>(buffer.data() + at + 8), nameLength);
      EXPECT_EQ(buffer[at + 8 + nameLength], std::byte{0}) << d.name;
      out.push_back(d);
      at += d.next;
    }
    return rc;
  }

  // Names come in stored order, which the tests rely on. Only those fitting Enumerate's default
  // 4096 bytes are returned, so an object with very many names would give a shortened list.
  static std::vector<std::string> Names(const char* path) {
    ULONG count = 0xFFFFFFFF;
    std::vector<Dena2> entries;
    EXPECT_EQ(Enumerate(path, 1, count, entries), NO_ERROR);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }

  // cbList is the size of the object's whole FEA2LIST. An object without attributes reports 4, the
  // list's own length field, not 0.
  static FILESTATUS4 Status4(std::string_view path) {
    FILESTATUS4 status{};
    EXPECT_EQ(DosQueryPathInfo(path, FIL_QUERYEASIZE, &status, sizeof status), NO_ERROR) << path;
    return status;
  }
};

// What the backup does: enumerate the names, ask for all of them at once,
// keep the block; what the restore does: set the block on another object.
TEST_F(PathInfoTest, LargeAttributesRoundTripByteExactThroughSaveAndRestore) {
  // The 61440-byte value sits in the middle, so the entry after it is reached only through a large
  // next offset. The whole list still fits QueryList's default room of 65535.
  EaSet eas = {
      Ea{0, ".LONGNAME", MakeAsciiEaValue("Long Folder")},
      Ea{FEA_NEEDEA, "WD.BIG", Filled(60 * 1024, 7)},
      Ea{0, ".TYPE", MakeAsciiEaValue("Plain Text")},
  };
  ASSERT_EQ(SetEas("C:\\Data.bin", eas), NO_ERROR);
  // Comparing whole encodings checks order, flags, offsets and padding together, not just names
  // and values.
  const Bytes expected = EncodeFea2List(eas);
  EXPECT_EQ(Status4("C:\\Data.bin").cbList, expected.size());

  std::vector<std::string> names = Names("C:\\Data.bin");
  ASSERT_EQ(names, (std::vector<std::string>{".LONGNAME", "WD.BIG", ".TYPE"}));
  Bytes saved;
  ASSERT_EQ(QueryList("C:\\Data.bin", names, saved), NO_ERROR);
  EXPECT_EQ(saved, expected);

  // SetList takes a modifiable buffer, so the restore works on a copy and `saved` stays as it was
  // read.
  Bytes restore = saved;
  ASSERT_EQ(SetList("C:\\Folder", restore), NO_ERROR);
  Bytes again;
  ASSERT_EQ(QueryList("c:\\folder", Names("C:\\Folder"), again), NO_ERROR);
  EXPECT_EQ(again, expected);
}

TEST_F(PathInfoTest, DosCopyCarriesLargeAttributesAndTheirFlags) {
  // The flagged entry comes first here, so the comparison also shows that the copy keeps stored
  // order and the flag on the right entry.
  EaSet eas = {
      Ea{FEA_NEEDEA, "WD.BIG", Filled(60 * 1024, 3)},
      Ea{0, ".LONGNAME", MakeAsciiEaValue("Copied")},
  };
  ASSERT_EQ(SetEas("C:\\Data.bin", eas), NO_ERROR);
  ASSERT_EQ(DosCopy("C:\\Data.bin", "C:\\Folder\\Copy.bin", 0), NO_ERROR);
  Bytes copied;
  ASSERT_EQ(QueryList("C:\\Folder\\Copy.bin", Names("C:\\Folder\\Copy.bin"), copied), NO_ERROR);
  EXPECT_EQ(copied, EncodeFea2List(eas));
}

TEST_F(PathInfoTest, EachEntryReplacesItsNamesakeAnEmptyValueRemovesOthersStay) {
  ASSERT_EQ(SetEas("C:\\Data.bin", {Ea{0, "ONE", Filled(10, 1)}, Ea{0, "TWO", Filled(20, 2)},
                                     Ea{0, "THREE", Filled(30, 3)}}),
            NO_ERROR);
  // Names match without regard to case. "two" is empty and removes TWO; "one" takes ONE's place in
  // the order with its new spelling, flag and value; FOUR is appended; NEVER matches nothing, and
  // removing it is no error.
  ASSERT_EQ(SetEas("C:\\Data.bin", {Ea{0, "two", {}}, Ea{FEA_NEEDEA, "one", Filled(5, 9)},
                                     Ea{0, "FOUR", Filled(4, 4)}, Ea{0, "NEVER", {}}}),
            NO_ERROR);
  EXPECT_EQ(Names("C:\\Data.bin"), (std::vector<std::string>{"one", "THREE", "FOUR"}));
  Bytes block;
  // Asked for as "ONE", the entry comes back under its stored spelling "one".
  ASSERT_EQ(QueryList("C:\\Data.bin", {"ONE"}, block), NO_ERROR);
  EXPECT_EQ(block, EncodeFea2List({Ea{FEA_NEEDEA, "one", Filled(5, 9)}}));

  // Removing the last attribute leaves an object without any.
  ASSERT_EQ(SetEas("C:\\Data.bin", {Ea{0, "ONE", {}}, Ea{0, "THREE", {}}, Ea{0, "FOUR", {}}}), NO_ERROR);
  EXPECT_EQ(Status4("C:\\Data.bin").cbList, 4u);
  EXPECT_TRUE(Names("C:\\Data.bin").empty());
}

TEST_F(PathInfoTest, AskedForAttributesComeBackInTheOrderAskedMissingOnesEmpty) {
  ASSERT_EQ(SetEas("C:\\Data.bin", {Ea{0, "A", Filled(3, 1)}, Ea{0, "B", Filled(2, 2)}}), NO_ERROR);
  Bytes block;
  ASSERT_EQ(QueryList("C:\\Data.bin", {"b", "MISSING", "a"}, block), NO_ERROR);
  // A found attribute has its stored spelling, "B" for "b". A missing one echoes the name asked
  // for with an empty value, so a caller can't tell it from an attribute that isn't there by the
  // return code.
  EXPECT_EQ(block, EncodeFea2List({Ea{0, "B", Filled(2, 2)}, Ea{0, "MISSING", {}}, Ea{0, "A", Filled(3, 1)}}));

  // An object without a companion answers the same way.
  ASSERT_EQ(QueryList("C:\\Folder", {"X"}, block), NO_ERROR);
  EXPECT_EQ(block, EncodeFea2List({Ea{0, "X", {}}}));

  // The answer must fit the size given in the buffer's first ULONG.
  const ULONG needed = Fea2ListSize({Ea{0, "A", Filled(3, 1)}});
  // `room` becomes the size in the first ULONG, so one byte less than the encoded list must fail
  // and the exact size must succeed.
  EXPECT_EQ(QueryList("C:\\Data.bin", {"A"}, block, needed - 1), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(QueryList("C:\\Data.bin", {"A"}, block, needed), NO_ERROR);
}

TEST_F(PathInfoTest, AnObjectHoldsAtMost64KOfAttributes) {
  // One attribute "X" whose FEA2LIST is exactly MAX_EA_LIST_SIZE bytes.
  const size_t fullValue = MAX_EA_LIST_SIZE - 4 - 8 - 2;
  // Guards the arithmetic above: 4 bytes of list length, 8 of entry header, and 2 for "X" with its
  // terminator. If the encoding changed, the limit checks below would no longer sit exactly on the
  // edge.
  ASSERT_EQ(Fea2ListSize({Ea{0, "X", Filled(fullValue, 1)}}), MAX_EA_LIST_SIZE);
  EXPECT_EQ(SetEas("C:\\Data.bin", {Ea{0, "X", Filled(fullValue + 1, 1)}}), ERROR_EAS_DIDNT_FIT);
  // The refused list left nothing behind, not even a shortened value.
  EXPECT_EQ(Status4("C:\\Data.bin").cbList, 4u);

  ASSERT_EQ(SetEas("C:\\Data.bin", {Ea{0, "X", Filled(fullValue, 1)}}), NO_ERROR);
  EXPECT_EQ(Status4("C:\\Data.bin").cbList, MAX_EA_LIST_SIZE);
  // Anything more is refused and the object keeps what it had.
  EXPECT_EQ(SetEas("C:\\Data.bin", {Ea{0, "Y", Filled(1, 1)}}), ERROR_EAS_DIDNT_FIT);
  EXPECT_EQ(Names("C:\\Data.bin"), (std::vector<std::string>{"X"}));
  // Replacing within the limit is fine.
  EXPECT_EQ(SetEas("C:\\Data.bin", {Ea{0, "x", {}}, Ea{0, "Y", Filled(1, 1)}}), NO_ERROR);
  // The limit applies to the merged result: removing "x" in the same list makes the room that "Y"
  // lacked a moment ago.
  EXPECT_EQ(Names("C:\\Data.bin"), (std::vector<std::string>{"Y"}));
}

TEST_F(PathInfoTest, EnumerationCountsFromOneAndStopsAtTheBuffer) {
  // The names are in neither alphabetical order nor uniform case, so sorting or upper-casing them
  // would show.
  ASSERT_EQ(SetEas("C:\\Folder", {Ea{0, "Zeta", Filled(1, 1)}, Ea{FEA_NEEDEA, "alpha", Filled(300, 2)},
                                   Ea{0, "Mid", Filled(2, 3)}}),
            NO_ERROR);
  ULONG count = 0xFFFFFFFF;
  std::vector<Dena2> entries;
  ASSERT_EQ(Enumerate("C:\\Folder", 1, count, entries), NO_ERROR);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(entries[0].name, "Zeta");
  EXPECT_EQ(entries[0].next, 16u);  // 8 + 4 + 1, aligned to 4
  EXPECT_EQ(entries[1].name, "alpha");
  EXPECT_EQ(entries[1].flags, FEA_NEEDEA);
  // Only the length of the value is reported at this level; its 300 bytes are not in the buffer.
  EXPECT_EQ(entries[1].valueLength, 300);
  EXPECT_EQ(entries[2].name, "Mid");
  EXPECT_EQ(entries[2].next, 0u);

  // A count of one ends the list early. "alpha" then has a zero next offset although "Mid" still
  // follows on the object.
  count = 1;
  ASSERT_EQ(Enumerate("C:\\Folder", 2, count, entries), NO_ERROR);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(entries[0].name, "alpha");
  EXPECT_EQ(entries[0].next, 0u);

  count = 0xFFFFFFFF;  // past the end: nothing, and no error
  EXPECT_EQ(Enumerate("C:\\Folder", 4, count, entries), NO_ERROR);
  EXPECT_EQ(count, 0u);

  count = 0xFFFFFFFF;  // room for "Zeta" and "alpha" only
  // "Zeta" takes 13 bytes padded to 16. "alpha" takes 8 + 5 + 1 = 14, and as the last entry it
  // needs no padding, so 30 bytes hold both.
  ASSERT_EQ(Enumerate("C:\\Folder", 1, count, entries, 16 + 14), NO_ERROR);
  EXPECT_EQ(count, 2u);

  count = 0xFFFFFFFF;
  // Not even the first entry fits, since "Zeta" needs 13 bytes. That is an error, whereas a buffer
  // that holds some entries gives a shorter count.
  EXPECT_EQ(Enumerate("C:\\Folder", 1, count, entries, 12), ERROR_BUFFER_OVERFLOW);

  count = 0xFFFFFFFF;
  EXPECT_EQ(Enumerate("C:\\Data.bin", 1, count, entries), NO_ERROR);
  EXPECT_EQ(count, 0u);
}

TEST_F(PathInfoTest, StandardInformationOfUntouchedObjects) {
  prefix.WriteHostFile("drives/C/Empty.txt", "");
  FILESTATUS3 file{}, empty{}, folder{};
  ASSERT_EQ(DosQueryPathInfo("C:\\DATA.BIN", FIL_STANDARD, &file, sizeof file), NO_ERROR);
  EXPECT_EQ(file.attrFile, FILE_ARCHIVED);
  EXPECT_EQ(file.cbFile, 1000u);
  // The allocated size is rounded up to whole units: 1000 bytes take two 512-byte sectors.
  EXPECT_EQ(file.cbFileAlloc, 1024u);  // HPFS sectors
  ASSERT_EQ(DosQueryPathInfo("C:\\Empty.txt", FIL_STANDARD, &empty, sizeof empty), NO_ERROR);
  // No data, no allocation: the rounding must not charge an empty file one sector.
  EXPECT_EQ(empty.cbFileAlloc, 0u);
  ASSERT_EQ(DosQueryPathInfo("C:\\Folder", FIL_STANDARD, &folder, sizeof folder), NO_ERROR);
  EXPECT_EQ(folder.attrFile, FILE_DIRECTORY);
  EXPECT_EQ(folder.cbFile, 0u);
  FILESTATUS3 root{};
  ASSERT_EQ(DosQueryPathInfo("C:\\", FIL_STANDARD, &root, sizeof root), NO_ERROR);
  EXPECT_EQ(root.attrFile, FILE_DIRECTORY);

  prefix.AddDrive('D', FileSystemType::FAT);
  prefix.WriteHostFile("drives/D/DATA.BIN", std::string(1000, 'x'));
  ASSERT_EQ(DosQueryPathInfo("D:\\data.bin", FIL_STANDARD, &file, sizeof file), NO_ERROR);
  EXPECT_EQ(file.cbFileAlloc, 2048u);  // FAT clusters
}

// Packs without checking, because ImpossibleDatesChangeNothing needs month 13 and day 30 of
// February to reach the call. Years count from 1980, so 1996 is stored as 16 and 2100 as 120.
FDATE Date(int year, int month, int day) {
  FDATE d{};
  d.year = static_cast<USHORT>(year - 1980);
  d.month = static_cast<USHORT>(month);
  d.day = static_cast<USHORT>(day);
  return d;
}
// Seconds are stored in units of two: 58 becomes 29, and an odd second loses one. Use even seconds
// where a test compares exactly. Hour 24 and minute 60 fit their fields and pass through.
FTIME Time(int hours, int minutes, int seconds) {
  FTIME t{};
  t.hours = static_cast<USHORT>(hours);
  t.minutes = static_cast<USHORT>(minutes);
  t.twosecs = static_cast<USHORT>(seconds / 2);
  return t;
}
bool SameStamp(FDATE a, FTIME at, FDATE b, FTIME bt) {
  return a.year == b.year && a.month == b.month && a.day == b.day && at.hours == bt.hours &&
         at.minutes == bt.minutes && at.twosecs == bt.twosecs;
}

TEST_F(PathInfoTest, SetsAttributeBitsAndDatesAndReadsThemBack) {
  FILESTATUS3 status{};
  ASSERT_EQ(DosQueryPathInfo("C:\\Data.bin", FIL_STANDARD, &status, sizeof status), NO_ERROR);
  // Kept because these fields are zeroed in `status` next; the later comparison shows that zero
  // left the real stamp alone.
  const FDATE oldAccessDate = status.fdateLastAccess;
  const FTIME oldAccessTime = status.ftimeLastAccess;
  status.fdateLastWrite = Date(1996, 2, 29);
  status.ftimeLastWrite = Time(13, 45, 58);
  status.fdateLastAccess = FDATE{};  // all zero: leave alone
  status.ftimeLastAccess = FTIME{};
  status.attrFile = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;  // the directory bit is ignored
  ASSERT_EQ(DosSetPathInfo("C:\\Data.bin", FIL_STANDARD, &status, sizeof status, DSPI_WRTTHRU), NO_ERROR);

  FILESTATUS3 back{};
  ASSERT_EQ(DosQueryPathInfo("C:\\Data.bin", FIL_STANDARD, &back, sizeof back), NO_ERROR);
  EXPECT_EQ(back.attrFile, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM);
  EXPECT_TRUE(SameStamp(back.fdateLastWrite, back.ftimeLastWrite, Date(1996, 2, 29), Time(13, 45, 58)));
  EXPECT_TRUE(SameStamp(back.fdateLastAccess, back.ftimeLastAccess, oldAccessDate, oldAccessTime));

  // Attributes and EAs live side by side: setting one keeps the other.
  ASSERT_EQ(SetEas("C:\\Data.bin", {Ea{0, "KEEP", Filled(4, 1)}}), NO_ERROR);
  // `back` still holds the stamps just read, so this call writes the same dates again and changes
  // only the attributes.
  back.attrFile = FILE_ARCHIVED;
  ASSERT_EQ(DosSetPathInfo("C:\\Data.bin", FIL_STANDARD, &back, sizeof back, 0), NO_ERROR);
  EXPECT_EQ(Names("C:\\Data.bin"), (std::vector<std::string>{"KEEP"}));
  EXPECT_EQ(Status4("C:\\Data.bin").attrFile, FILE_ARCHIVED);

  // A directory stays one whatever is asked.
  status.attrFile = FILE_HIDDEN;
  // `status` still carries the 1996 write date and zero access date from above, so the folder gets
  // that stamp too.
  ASSERT_EQ(DosSetPathInfo("C:\\Folder", FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
  EXPECT_EQ(Status4("C:\\Folder").attrFile, FILE_HIDDEN | FILE_DIRECTORY);
  status.attrFile = 0;
  ASSERT_EQ(DosSetPathInfo("C:\\Folder", FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
  EXPECT_EQ(Status4("C:\\Folder").attrFile, FILE_DIRECTORY);
  // Back at its plain attributes and with no EAs, the folder has no companion, though its write
  // date was set as well.
  EXPECT_FALSE(fs::exists(CompanionOf(prefix.DriveDir('C') / "Folder")));

  // A drive's root takes attributes and dates like any directory.
  status.attrFile = FILE_HIDDEN;
  ASSERT_EQ(DosSetPathInfo("C:\\", FIL_STANDARD, &status, sizeof status, DSPI_WRTTHRU), NO_ERROR);
  ASSERT_EQ(DosQueryPathInfo("C:\\", FIL_STANDARD, &back, sizeof back), NO_ERROR);
  EXPECT_EQ(back.attrFile, FILE_HIDDEN | FILE_DIRECTORY);
  EXPECT_TRUE(SameStamp(back.fdateLastWrite, back.ftimeLastWrite, Date(1996, 2, 29), Time(13, 45, 58)));
}

TEST_F(PathInfoTest, ImpossibleDatesChangeNothing) {
  // Each case has one impossible part. Day 0 of 1980 packs to an all-zero date, but its time isn't
  // zero, so the pair doesn't count as "leave alone". 2100 divides by 100 but not by 400, so it
  // has no 29 February.
  struct Case {
    const char* what;
    FDATE date;
    FTIME time;
  } cases[] = {
      {"month 13", Date(2000, 13, 1), Time(0, 0, 0)},
      {"day 0 with a time", Date(1980, 0, 0), Time(10, 0, 0)},
      {"February 30", Date(2001, 2, 30), Time(0, 0, 0)},
      {"29 February of a common year", Date(2100, 2, 29), Time(0, 0, 0)},
      {"hour 24", Date(2000, 1, 1), Time(24, 0, 0)},
      {"minute 60", Date(2000, 1, 1), Time(1, 60, 0)},
  };
  for (const auto& c : cases) {
    FILESTATUS3 status{};
    status.fdateLastWrite = c.date;
    status.ftimeLastWrite = c.time;
    // A valid attribute change travels with each bad date. If dates were checked only after
    // attributes were applied, the final check would see FILE_READONLY.
    status.attrFile = FILE_READONLY;
    EXPECT_EQ(DosSetPathInfo("C:\\Data.bin", FIL_STANDARD, &status, sizeof status, 0), ERROR_INVALID_PARAMETER)
        << c.what;
  }
  EXPECT_EQ(Status4("C:\\Data.bin").attrFile, FILE_ARCHIVED);
}

TEST_F(PathInfoTest, FullNamesUseTheHostCaseAndNeedNoObject) {
  fs::create_directories(prefix.DriveDir('C') / "OS2" / "Dll");
  // The relative cases below start from here: "dll" resolves under OS2, and "..\folder\" climbs to
  // the root first.
  ASSERT_EQ(DosSetCurrentDir("C:\\os2"), NO_ERROR);
  // Parts that exist take the host's spelling; those that don't, such as New.dll, stay as typed. A
  // trailing backslash is dropped except after a drive's root.
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"c:\\os2\\dll\\New.dll", "C:\\OS2\\Dll\\New.dll"},
      {"dll", "C:\\OS2\\Dll"},
      {"..\\folder\\", "C:\\Folder"},
      {"C:\\No\\Such\\File.txt", "C:\\No\\Such\\File.txt"},
      {"c:\\", "C:\\"},
  };
  for (const auto& c : cases) {
    char full[CCHMAXPATH] = {};
    ASSERT_EQ(DosQueryPathInfo(c.path, FIL_QUERYFULLNAME, full, sizeof full), NO_ERROR) << c.path;
    EXPECT_STREQ(full, c.full) << c.path;
  }
  // "C:\OS2\Dll" has 10 characters, so with the terminator it needs 11 bytes; 10 is one too few.
  char small[10];
  EXPECT_EQ(DosQueryPathInfo("C:\\OS2\\Dll", FIL_QUERYFULLNAME, small, 10), ERROR_BUFFER_OVERFLOW);
  char exact[11];
  EXPECT_EQ(DosQueryPathInfo("C:\\OS2\\Dll", FIL_QUERYFULLNAME, exact, 11), NO_ERROR);
}

TEST_F(PathInfoTest, BadNamesAndDamagedListsAreRejectedWithTheEntryInError) {
  ULONG oError = 0;
  EXPECT_EQ(SetEas("C:\\Data.bin", {Ea{0, "GOOD", Filled(2, 1)}, Ea{0, "BAD*NAME", Filled(2, 1)}}, &oError),
            ERROR_INVALID_EA_NAME);
  // The list length takes 4 bytes. "GOOD" takes 8 + 4 + 1 + 2 = 15, padded to 16, so the second
  // entry starts at 20.
  EXPECT_EQ(oError, 4u + 16u);  // the second entry
  EXPECT_EQ(SetEas("C:\\Data.bin", {Ea{0, "", Filled(2, 1)}}, &oError), ERROR_INVALID_EA_NAME);
  EXPECT_EQ(oError, 4u);

  Bytes damaged = EncodeFea2List({Ea{0, "GOOD", Filled(2, 1)}});
  // Index 8 is the first entry's flags byte: 4 bytes of list length, then 4 of next offset.
  damaged[4 + 4] = std::byte{0x01};  // flags
  EXPECT_EQ(SetList("C:\\Data.bin", damaged), ERROR_EA_LIST_INCONSISTENT);
  Bytes truncated = EncodeFea2List({Ea{0, "GOOD", Filled(2, 1)}});
  // A length of 10 ends inside the first entry's 8-byte header, which starts at 4 and runs to 12.
  truncated[0] = std::byte{10};  // cbList cuts the entry
  EXPECT_EQ(SetList("C:\\Data.bin", truncated), ERROR_EA_LIST_INCONSISTENT);
  // No rejected list stored anything, not even the valid "GOOD" that came before "BAD*NAME".
  EXPECT_EQ(Status4("C:\\Data.bin").cbList, 4u);

  Bytes request = EncodeGea2List({"OK", "NOT?OK"});
  Bytes answer(1024);
  ULONG room = 1024;
  std::memcpy(answer.data(), &room, 4);
  EAOP2 eaop;
  eaop.fpGEA2List = request.data();
  eaop.fpFEA2List = answer.data();
  EXPECT_EQ(DosQueryPathInfo("C:\\Data.bin", FIL_QUERYEASFROMLIST, &eaop, sizeof eaop), ERROR_INVALID_EA_NAME);
  // A request entry is a 4-byte next offset, a length byte, the name and its terminator: 8 bytes
  // for "OK". The bad name therefore starts at 12.
  EXPECT_EQ(eaop.oError, 4u + 8u);
  // A list length of 3 is smaller than the length field itself.
  request[0] = std::byte{3};
  EXPECT_EQ(DosQueryPathInfo("C:\\Data.bin", FIL_QUERYEASFROMLIST, &eaop, sizeof eaop),
            ERROR_EA_LIST_INCONSISTENT);
}

TEST_F(PathInfoTest, MissingObjectsBadLevelsAndWriteProtection) {
  FILESTATUS4 status{};
  // A missing last part gives file not found, while a missing directory on the way, as in the next
  // check, gives path not found.
  EXPECT_EQ(DosQueryPathInfo("C:\\Nothing", FIL_STANDARD, &status, sizeof status), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("C:\\No\\Nothing", FIL_QUERYEASIZE, &status, sizeof status), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("C:\\Data.bin", 4, &status, sizeof status), ERROR_INVALID_LEVEL);
  // The level 2 answer ends with cbList, which a FILESTATUS3 has no room for.
  EXPECT_EQ(DosQueryPathInfo("C:\\Data.bin", FIL_QUERYEASIZE, &status, sizeof(FILESTATUS3)),
            ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(SetEas("C:\\Nothing", {Ea{0, "A", Filled(1, 1)}}), ERROR_FILE_NOT_FOUND);
  // The full name can be queried but not set, so this level is valid in one direction only.
  EXPECT_EQ(DosSetPathInfo("C:\\Data.bin", FIL_QUERYFULLNAME, &status, sizeof status, 0), ERROR_INVALID_LEVEL);
  ULONG count = 0xFFFFFFFF;
  std::vector<Dena2> entries;
  EXPECT_EQ(Enumerate("C:\\Nothing", 1, count, entries), ERROR_FILE_NOT_FOUND);

  // Protection is switched on last, because the checks above expect other errors from their sets.
  prefix.Configure([](SystemConfig& config) { config.drives['C'].writeProtected = true; });
  EXPECT_EQ(SetEas("C:\\Data.bin", {Ea{0, "A", Filled(1, 1)}}), ERROR_WRITE_PROTECT);
  FILESTATUS3 standard{};
  standard.attrFile = FILE_READONLY;
  EXPECT_EQ(DosSetPathInfo("C:\\Data.bin", FIL_STANDARD, &standard, sizeof standard, 0), ERROR_WRITE_PROTECT);
  // Reading still works on the protected drive, and it shows that neither refused set changed the
  // attributes or the EAs.
  EXPECT_EQ(DosQueryPathInfo("C:\\Data.bin", FIL_QUERYEASIZE, &status, sizeof status), NO_ERROR);
  EXPECT_EQ(status.attrFile, FILE_ARCHIVED);
  EXPECT_EQ(status.cbList, 4u);
}

}  // namespace
