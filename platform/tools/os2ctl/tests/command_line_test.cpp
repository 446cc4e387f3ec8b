// os2ctl's command line: help for every verb, errors that name the bad word
// and the OS/2 error by name and number, and the extended attribute and
// profile listings.
#include "os2ctl_fixture.h"

namespace {

using os2ctl_test::Os2ctlTest;
using os2ctl_test::Result;
namespace fs = std::filesystem;


TEST_F(Os2ctlTest, EveryVerbHasHelp) {
  const std::vector<std::string> verbs[] = {
      {"init"}, {"boot"}, {"path"}, {"drive"}, {"running"}, {"ini", "get"}, {"ini", "set"}, {"ini", "dump"},
      {"attrib"}, {"ea", "get"}, {"ea", "set"}, {"ea", "list"}, {"objects"}, {"shell"}, {"help"}};
  for (const std::vector<std::string>& verb : verbs) {
    std::vector<std::string> words = verb;
    words.push_back("--help");
    Result result = Run(words);
    std::string name = verb[0] + (verb.size() > 1 ? " " + verb[1] : "");
    EXPECT_EQ(result.exitCode, 0) << name << result.err;
    EXPECT_TRUE(Contains(result.out, "usage: os2ctl " + name)) << name << ": " << result.out;
  }
  Result about = Run({"help", "ea", "set"});
  EXPECT_EQ(about.exitCode, 0);
  EXPECT_TRUE(Contains(about.out, "remove the attribute"));
}

TEST_F(Os2ctlTest, BadArgumentsNameTheBadWord) {
  prefix.WriteHostFile("drives/C/FILE.TXT", "x");
  const struct {
    std::vector<std::string> words;
    const char* named;
  } cases[] = {
      {{"no-such-verb"}, "no-such-verb"},
      {{"path", "C:\\A", "C:\\B"}, "C:\\B"},
      {{"drive", "CC", "folder"}, "CC"},
      {{"drive", "D", "folder", "NTFS"}, "NTFS"},
      {{"drive", "D", "--speed"}, "--speed"},
      {{"attrib", "C:\\FILE.TXT", "+R", "R"}, "R"},
      {{"ea", "set", "C:\\FILE.TXT", "X", "0G"}, "0G"},
      {{"ea", "get", "C:\\FILE.TXT", "A<B"}, "A<B"},
      {{"ini", "frob", "C:\\A.INI"}, "frob"},
      {{"help", "frob"}, "frob"},
      {{"shell", "--drop", "<A>", "--on", "<B>", "--keys", "alt"}, "alt"},
  };
  for (const auto& c : cases) {
    Result result = Run(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.named;
    EXPECT_TRUE(Contains(result.err, c.named)) << c.named << ": " << result.err;
    EXPECT_TRUE(Contains(result.err, "usage: os2ctl")) << c.named << ": " << result.err;
  }
}

TEST_F(Os2ctlTest, FailuresNameTheOs2ErrorByNameAndNumber) {
  prefix.WriteHostFile("drives/C/CONFIG.SYS", "REM not a profile\r\n");
  const struct {
    std::vector<std::string> words;
    const char* said;
  } cases[] = {
      {{"ini", "dump", "C:\\CONFIG.SYS"}, "C:\\CONFIG.SYS: not a profile, or a damaged one: PMERR_INI_FILE_CORRUPT (0x1302)"},
      {{"ini", "get", "C:\\CONFIG.SYS", "A", "B"}, "PMERR_INI_FILE_CORRUPT (0x1302)"},
      {{"attrib", "Q:\\X"}, "Q:\\X: ERROR_INVALID_DRIVE (15)"},
      {{"ea", "list", "C:\\NoDir\\X"}, "C:\\NoDir\\X: ERROR_PATH_NOT_FOUND (3): path not found"},
      {{"ea", "list", "C:\\GONE.TXT"}, "C:\\GONE.TXT: ERROR_FILE_NOT_FOUND (2)"},
  };
  for (const auto& c : cases) {
    Result result = Run(c.words);
    EXPECT_EQ(result.exitCode, 1) << c.said;
    EXPECT_TRUE(Contains(result.err, c.said)) << result.err;
  }
}

TEST_F(Os2ctlTest, EaListShowsEveryAttributeAndSetWithoutBytesRemovesOne) {
  prefix.WriteHostFile("drives/C/FILE.TXT", "x");
  ASSERT_EQ(Run({"ea", "set", "C:\\FILE.TXT", ".LONGNAME", "FDFF0500486F6D6521"}).exitCode, 0);
  ASSERT_EQ(Run({"ea", "set", "C:\\FILE.TXT", ".CLASSINFO", "FEFF0200ABCD"}).exitCode, 0);
  ASSERT_EQ(Run({"ea", "set", "C:\\FILE.TXT", "RAW", "01"}).exitCode, 0);
  Result list = Run({"ea", "list", "c:\\file.txt"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out,
            ".LONGNAME  9 bytes  text  \"Home!\"\n"
            ".CLASSINFO  6 bytes  binary\n"
            "RAW  1 bytes\n");
  ASSERT_EQ(Run({"ea", "set", "C:\\FILE.TXT", ".CLASSINFO"}).exitCode, 0);
  EXPECT_EQ(Run({"ea", "list", "C:\\FILE.TXT"}).out, ".LONGNAME  9 bytes  text  \"Home!\"\nRAW  1 bytes\n");
  EXPECT_EQ(Run({"ea", "get", "C:\\FILE.TXT", ".CLASSINFO"}).exitCode, 1);
}

// A terminal's words are UTF-8: os2ctl takes them into the code page and
// prints OS/2 names back in UTF-8.
TEST_F(Os2ctlTest, TerminalWordsAreTakenIntoTheCodePage) {
  prefix.WriteHostFile("drives/C/Desktop/Müller.txt", "x");
  Result host = Run({"path", "C:\\DESKTOP\\MÜLLER.TXT"});
  EXPECT_EQ(host.exitCode, 0) << host.err;
  EXPECT_EQ(host.out, (prefix.DriveDir('C') / "Desktop" / "Müller.txt").string() + "\n");
  Result os2 = Run({"path", "-w", (prefix.DriveDir('C') / "Desktop" / "Müller.txt").string()});
  EXPECT_EQ(os2.out, "C:\\Desktop\\Müller.txt\n");
  ASSERT_EQ(Run({"ea", "set", "C:\\Desktop\\müller.txt", "X", "01"}).exitCode, 0);
  EXPECT_EQ(Run({"ea", "list", "C:\\DESKTOP\\MÜLLER.TXT"}).out, "X  1 bytes\n");
  Result missing = Run({"ea", "list", "C:\\Desktop\\Löwe.txt"});
  EXPECT_TRUE(Contains(missing.err, "C:\\Desktop\\Löwe.txt: ERROR_FILE_NOT_FOUND (2)")) << missing.err;
}

}  // namespace
