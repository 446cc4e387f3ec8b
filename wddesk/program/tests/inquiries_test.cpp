// What the command line answers without running an operation: help, the
// version line, the list of archive sets and the check of one set. None of
// them changes anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "booted_system.h"

namespace wddesk::test {
namespace {

namespace fs = std::filesystem;

// Every file below a host folder with its contents: what "changes nothing"
// is checked against.
std::map<std::string, std::string> Tree(const fs::path& top) {
  // Keys are relative to the top folder and sorted, so two snapshots compare with ==. Equality
  // covers the names and bytes of regular files; folders and file times take no part.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    files[fs::relative(entry.path(), top).string()] = out.str();
  }
  return files;
}

// A line end at the close of the text adds no empty line, and a last line without one still
// counts, so the tests can check exact line counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HelpTest, NamesEveryOperationSwitchKeywordAndExitCodeOnStdout) {
  // No system at all: help needs none.
  const std::string missing = (fs::temp_directory_path() / "wendaro-no-such-prefix").string();
  ::setenv("OS2_PREFIX", missing.c_str(), 1);
  // The last spelling shows that the short form is taken in either case.
  for (const char* asked : {"/?", "-h", "--help", "-H"}) {
    const ProgramResult run = RunWddesk({asked});
    EXPECT_EQ(run.exitCode, 0) << asked;
    EXPECT_EQ(run.standardError, "") << asked;
    for (const char* word :
         {"/BACKUP", "/RESTORE", "/SWITCH", "/NEW", "/LIST", "/VERIFY", "/NOPROMPT", "/NOLOGO", "/LOC=", "/LOG=",
          "/NOAUDIT", "/UPDATE", "/NOUPDATE", "/REUSE", "/NOREUSE", "/CLEANUP", "/NOCLEANUP", "/PORTABLE",
          "/NOTPORTABLE", "/MAXREVS=", "/MAXDESKS=", "/PROF=", "/RSP=", "/DESKTOP=", "/USR=", "/SYS=", "/URC=",
          "/SRC=", "/REV=", "--version", "ArchiveLocation", "LogFile", "DisableAudit", "MaxRevisionLevels",
          "MaxResidentDesktops", "PortableRestore", "UpdateConfigSys", "ReUseDefaultNames", "CleanupAfterRestore",
          "AdditionalBackFile", "CopyUserApplication", "CopySystemApplication", "Exit codes", "  2  "})
      EXPECT_NE(run.standardOutput.find(word), std::string::npos) << asked << ": " << word;
  }
  const ProgramResult version = RunWddesk({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.standardOutput, "Wendaro WDDESK Version 1.20 May 24 1996\n");
  // The child processes inherit OS2_PREFIX, so this shows that neither help nor the version line
  // created the directory it was pointed at.
  EXPECT_FALSE(fs::exists(missing));
  ::unsetenv("OS2_PREFIX");
}

class ArchiveInquiryTest : public BootedSystemTest {
 protected:
  // Two sets, the first made older, and one that was never finished.
  void MakeSets() {
    prefix.WriteHostFile("drives/C/Desktop/Notes.txt", "notes");
    ASSERT_EQ(RunWddesk({"/BACKUP", "/NOPROMPT"}).exitCode, 0);
    // Two backups in quick succession may carry nearly the same time. Moving the first control
    // file back an hour fixes the order that /LIST shows and that the number in /VERIFY= counts
    // by.
    fs::last_write_time(Host("ARCHIVE/R0000000.CTL"),
                        fs::last_write_time(Host("ARCHIVE/R0000000.CTL")) - std::chrono::hours(1));
    ASSERT_EQ(RunWddesk({"/BACKUP", "/NOPROMPT"}).exitCode, 0);
    // An empty control file counts as an unfinished set: /LIST shows it with "-" in place of a
    // number, and /VERIFY leaves it out of its count.
    prefix.WriteHostFile("drives/C/ARCHIVE/R0000002.CTL", "");
  }

  std::string ControlFile(const std::string& name) const { return prefix.ReadHostFile("drives/C/ARCHIVE/" + name); }
  void WriteControlFile(const std::string& name, const std::string& text) {
    prefix.WriteHostFile("drives/C/ARCHIVE/" + name, text);
  }
};

TEST_F(ArchiveInquiryTest, ListShowsTheSetsNewestFirstAndChangesNothing) {
  // Before the first backup there is no archive directory. That is a normal answer on stdout with
  // exit code 0, not an error.
  ProgramResult run = RunWddesk({"/LIST"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.standardOutput, "Archive sets in C:\\ARCHIVE, newest first:\n  none (no such directory)\n");

  MakeSets();
  const auto before = Tree(prefix.dir() / "drives");
  run = RunWddesk({"/list"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.standardError, "");
  const std::vector<std::string> lines = Lines(run.standardOutput);
  // One heading, two finished sets and the unfinished one.
  ASSERT_EQ(lines.size(), 4u) << run.standardOutput;
  const std::string tail = "  C:\\Desktop  C:\\OS2\\OS2.INI  C:\\OS2\\OS2SYS.INI  11 items  ";
  // The leading number is the age rank, not the number in the file name: R0000001 is newer and so
  // is 0, R0000000 is 1.
  EXPECT_EQ(lines[1].rfind("  0  R0000001.CTL  ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(tail), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind("  1  R0000000.CTL  ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("  -  R0000002.CTL  ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("unfinished"), std::string::npos) << lines[3];
  EXPECT_EQ(Tree(prefix.dir() / "drives"), before);
}

TEST_F(ArchiveInquiryTest, VerifyTellsASoundSetFromACutAndADamagedOne) {
  MakeSets();
  const std::string newest = ControlFile("R0000001.CTL");
  const size_t file = newest.find("\nFILE ");
  ASSERT_NE(file, std::string::npos);
  // The first quoted text of the first FILE record is the name of its data file in the archive
  // directory.
  const size_t name = newest.find('"', file) + 1;
  const std::string dataFile = newest.substr(name, newest.find('"', name) - name);
  // The number of the line that record stands on: the line ends up to and including the one just
  // before it, plus one. With two line ends before FILE, the result is 3.
  const std::string fileLine = std::to_string(std::count(newest.begin(), newest.begin() + file + 1, '\n') + 1);

  // The rows run in order on the same archive, so damage done by one is still there for the next.
  // The cut at file + 12 keeps the line end and the first 11 characters of the FILE record, so the
  // file ends inside that record.
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void()> damage;
    int exitCode;
    std::string said;  // the first line of stdout
  } cases[] = {
      {"sound newest set", {"/VERIFY"}, {}, 0, "R0000001.CTL: the set reads whole"},
      {"sound older set", {"/verify=1"}, {}, 0, "R0000000.CTL: the set reads whole"},
      {"control file cut within a record",
       {"/VERIFY=0"},
       [&] { WriteControlFile("R0000001.CTL", newest.substr(0, file + 12)); },
       2,
       "R0000001.CTL line " + fileLine + ": cut short (no line end)"},
      {"data file lost",
       {"/VERIFY"},
       [&] {
         // The row before left this control file cut. It is made whole again first, so that the
         // lost data file is the only damage found.
         WriteControlFile("R0000001.CTL", newest);
         fs::remove(Host("ARCHIVE/" + dataFile));
       },
       2,
       dataFile + " (C:\\Desktop\\Notes.txt): missing (error 2)"},
  };
  for (const Case& c : cases) {
    // Rows for sound sets have no damage function, and calling an empty std::function would throw.
    // The snapshot comes after the damage, so it shows only what the /VERIFY run itself changes.
    if (c.damage) c.damage();
    const auto before = Tree(prefix.dir() / "drives");
    const ProgramResult run = RunWddesk(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.output;
    const std::vector<std::string> lines = Lines(run.standardOutput);
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines[0], c.said) << c.what;
    EXPECT_EQ(Tree(prefix.dir() / "drives"), before) << c.what;
  }

  // The finished sets are 0 and 1, so 2 is the first number out of range. The set with the lost
  // data file still counts as finished. Asking for a set that is not there gives 1, while a
  // damaged set gives 2.
  const ProgramResult none = RunWddesk({"/VERIFY=2"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.standardError, "wddesk: there is no archive set 2 in C:\\ARCHIVE (2 finished sets)\n");
}

}  // namespace
}  // namespace wddesk::test
