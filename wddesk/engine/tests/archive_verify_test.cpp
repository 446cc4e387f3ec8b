// Checking a set as a restore would read it: a sound set passes, and each
// kind of damage (unfinished, cut short, a data file lost, shortened or
// grown, a broken attribute list, a profile that is no profile) is named.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backup_test_support.h"
#include "dos/dos.h"
#include "dos/ealist.h"
#include "engine/archive_set_format.h"
#include "engine/archive_verify.h"
#include "test_prefix.h"

namespace wddesk {
namespace {

using test::WriteOs2File;

constexpr char kArchive[] = "C:\\ARCHIVE";
constexpr char kControl[] = "C:\\ARCHIVE\\R0000000.CTL";

std::string InArchive(std::string_view name) { return JoinPath(kArchive, name); }

// Passes the length along, because an encoded attribute list contains zero bytes that would end a
// C string early.
std::string Text(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A profile file as the profile layer writes it: only its header matters here.
std::string ProfileBytes(ULONG length) {
  // The length must leave room for the three header values, which are copied over the start of the
  // string. The third of them repeats the length, so the header agrees with the size of the file.
  std::string bytes(length, '\0');
  const ULONG header[3] = {0xFFFFFFFF, 20, length};
  std::memcpy(bytes.data(), header, sizeof header);
  return bytes;
}

// Keeps a whole set in memory, the data files by name and the control file line by line. Reset
// builds the sound set, a test may then damage it, and only Write puts it on the drive, so each
// kind of damage is a small edit of data or lines.
class ArchiveVerifyTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    test::MakeOs2Dir(kArchive);
    Reset();
  }

  // The sound set, not written yet.
  void Reset() {
    const std::string eas =
        Text(os2::dos::EncodeFea2List({os2::dos::Ea{0, ".LONGNAME", os2::dos::MakeAsciiEaValue("Notes")}}));
    // The damage cases pick entries by index, so the order here and in lines below must not
    // change: data[0] is the attribute list, data[1] the plain file and data[3] the system
    // profile.
    data = {{"00000000.DAT", eas}, {"00000001.DAT", "notes"}, {"00000002.DAT", ProfileBytes(64)},
            {"00000003.DAT", ProfileBytes(48)}};
    // The FILE records say 512 although the files hold 5, 64 and 48 bytes. A recorded file size
    // may exceed the contents within an allocation unit, while the EA record gives the exact
    // length of its list.
    lines = {DesktopHeaderLine("C:\\Desktop"),
             UserProfileHeaderLine("C:\\OS2\\OS2.INI"),
             SystemProfileHeaderLine("C:\\OS2\\OS2SYS.INI"),
             ConfigSysHeaderLine('C'),
             DirRecord(0x10, 0x30001, "C:\\Desktop"),
             EaRecord(static_cast<ULONG>(eas.size()), "00000000.DAT", "C:\\Desktop"),
             FileRecord(0x20, 512, "00000001.DAT", "C:\\Desktop\\Smith, John.txt", 0),
             FileRecord(0x20, 512, "00000002.DAT", "C:\\OS2\\OS2.INI", 0),
             FileRecord(0x20, 512, "00000003.DAT", "C:\\OS2\\OS2SYS.INI", 0)};
  }

  void Write() {
    DosDelete(kControl);
    // Goes by fixed names and not by data, from which a damage case may have removed an entry. The
    // file left by the case before would otherwise still be there and hide the loss. Errors are
    // ignored, since at first there is nothing to delete.
    for (const char* name : {"00000000.DAT", "00000001.DAT", "00000002.DAT", "00000003.DAT"})
      DosDelete(InArchive(name));
    std::string control;
    for (const std::string& line : lines) control += line;
    WriteOs2File(kControl, control);
    for (const auto& [name, contents] : data) WriteOs2File(InArchive(name), contents);
  }

 public:
  // Public because the damage lambdas reach these through a reference to the fixture. A TEST_F
  // body belongs to a derived class, which may not use protected members through a reference to
  // its base.
  std::vector<std::pair<std::string, std::string>> data;
  std::vector<std::string> lines;
};

TEST_F(ArchiveVerifyTest, ASoundSetHasNoProblemsAndIsSummarized) {
  Write();
  const ArchiveVerification checked = VerifyArchiveSet(kControl, kArchive);
  EXPECT_EQ(checked.code, NO_ERROR);
  // The text after the check is evaluated only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(checked.problems.empty()) << checked.problems.front().text;

  ArchiveSetSummary summary;
  ASSERT_EQ(SummarizeArchiveSet(kControl, kArchive, summary), NO_ERROR);
  EXPECT_TRUE(summary.finished);
  EXPECT_EQ(summary.desktopDirectory, "C:\\Desktop");
  EXPECT_EQ(summary.userProfile, "C:\\OS2\\OS2.INI");
  EXPECT_EQ(summary.systemProfile, "C:\\OS2\\OS2SYS.INI");
  EXPECT_EQ(summary.items, 4u);
  // Counts the bytes the data files really hold, including the attribute list, and not the sizes
  // of 512 in the records.
  EXPECT_EQ(summary.bytes, data[0].second.size() + 5 + 64 + 48);
}

TEST_F(ArchiveVerifyTest, EveryKindOfDamageIsNamed) {
  struct Case {
    const char* what;
    std::function<void(ArchiveVerifyTest&)> damage;
    APIRET code;
    const char* said;
  } cases[] = {
      {"unfinished set", [](ArchiveVerifyTest& t) { t.lines.clear(); }, ERROR_INVALID_DATA,
       "R0000000.CTL: unfinished set (the control file is empty)"},
      {"control file cut within a record",
       [](ArchiveVerifyTest& t) {
         t.lines.resize(7);
         t.lines.back().resize(20);
       },
       ERROR_INVALID_DATA, "R0000000.CTL line 7: cut short (no line end)"},
      {"header line lost", [](ArchiveVerifyTest& t) { t.lines.erase(t.lines.begin() + 3); }, ERROR_INVALID_DATA,
       "R0000000.CTL: no CONFIGSYS line"},
      {"record without its path", [](ArchiveVerifyTest& t) { t.lines[6] = "FILE       20,     512\r\n"; },
       ERROR_INVALID_DATA, "R0000000.CTL line 7: damaged record"},
      {"data file lost", [](ArchiveVerifyTest& t) { t.data.erase(t.data.begin() + 1); }, ERROR_FILE_NOT_FOUND,
       "00000001.DAT (C:\\Desktop\\Smith, John.txt): missing (error 2)"},
      {"data file grown", [](ArchiveVerifyTest& t) { t.data[1].second.assign(513, 'x'); }, ERROR_INVALID_DATA,
       "00000001.DAT (C:\\Desktop\\Smith, John.txt): 513 bytes, recorded 512"},
      {"data file short by more than any allocation unit",
       [](ArchiveVerifyTest& t) {
         // The file still holds 5 bytes. Against 512 that passes in the sound set; against 100000
         // the gap is too large to be rounding.
         t.lines[6] = FileRecord(0x20, 100000, "00000001.DAT", "C:\\Desktop\\Smith, John.txt", 0);
       },
       ERROR_INVALID_DATA, "00000001.DAT (C:\\Desktop\\Smith, John.txt): 5 bytes, recorded 100000"},
      {"attribute list cut", [](ArchiveVerifyTest& t) { t.data[0].second.resize(t.data[0].second.size() - 2); },
       ERROR_INVALID_DATA, "00000000.DAT (extended attributes of C:\\Desktop): "},
      {"attribute list broken", [](ArchiveVerifyTest& t) { t.data[0].second[4] = '\x7F'; },
       ERROR_EA_LIST_INCONSISTENT, "00000000.DAT (extended attributes of C:\\Desktop): not a valid attribute list"},
      {"profile that is no profile", [](ArchiveVerifyTest& t) { t.data[3].second = "CONFIG.SYS text"; },
       ERROR_INVALID_DATA, "00000003.DAT (C:\\OS2\\OS2SYS.INI): not a whole profile"},
  };
  for (const Case& c : cases) {
    // Undoes the damage of the case before, so that each case shows one fault alone.
    Reset();
    c.damage(*this);
    Write();
    const ArchiveVerification checked = VerifyArchiveSet(kControl, kArchive);
    EXPECT_EQ(checked.code, c.code) << c.what;
    ASSERT_FALSE(checked.problems.empty()) << c.what;
    // With a start of 0, rfind can match only at the beginning, so this compares a prefix. The
    // case with the cut attribute list needs that, as its expected text stops after the colon.
    EXPECT_EQ(checked.problems.front().text.rfind(c.said, 0), 0u) << c.what << ": " << checked.problems.front().text;
  }
}

TEST_F(ArchiveVerifyTest, AControlFileThatCannotBeReadIsTheProblem) {
  const ArchiveVerification checked = VerifyArchiveSet("C:\\ARCHIVE\\R0000009.CTL", kArchive);
  EXPECT_EQ(checked.code, ERROR_FILE_NOT_FOUND);
  // Exactly one problem: an unreadable control file is not followed by complaints about header
  // lines it lacks.
  ASSERT_EQ(checked.problems.size(), 1u);
  EXPECT_EQ(checked.problems[0].text, "R0000009.CTL: cannot be read (error 2)");
}

}  // namespace
}  // namespace wddesk
