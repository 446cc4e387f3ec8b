// The help library format: what a library holds, what it refuses, and
// where a library is found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "pm/help_library.h"
#include "pm/pmwin.h"
#include "test_prefix.h"
#include "test_running_profiles.h"

namespace fs = std::filesystem;
using os2::pm::HelpLibrary;
using os2::pm::HelpLibraryError;

namespace {

// Checks how help library text is read, how a line is split into plain pieces and links, and how a
// library is found by name. The format tests hand strings straight to ParseHelpLibrary, and one of
// them reads SAMPLE.HLP through the helper here. The search tests go through LoadHelpLibrary:
// their candidate files hold one panel whose title tells where the file lies, so the title that
// comes back shows which file won.
std::string Sample() {
  std::ifstream in(fs::path(PM_TEST_LIBRARY_DIR) / "SAMPLE.HLP", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HelpLibraryFormat, ReadsPanelsLevelsIndexKeysAndText) {
  HelpLibrary library;
  HelpLibraryError error;
  ASSERT_TRUE(os2::pm::ParseHelpLibrary(Sample(), library, error)) << error.line << ": " << error.reason;
  ASSERT_EQ(library.panels.size(), 5u);
  // Find takes a panel id, not a position, and gives null for an id the library lacks, as 999
  // shows below.
  const os2::pm::HelpPanel* settings = library.Find(110);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->level, 2);
  EXPECT_EQ(settings->title, "Settings");
  EXPECT_EQ(settings->indexTerms, (std::vector<std::string>{"Settings", "Options"}));
  EXPECT_EQ(settings->lines.back(), "A literal [[bracket] stays as it is.");  // blank lines after a panel dropped
  EXPECT_EQ(library.keysPanel, 130);
  EXPECT_EQ(library.Find(130)->level, 0);
  EXPECT_EQ(library.Find(999), nullptr);
}

TEST(HelpLibraryFormat, CrLfLinesReadAsLf) {
  HelpLibrary library;
  HelpLibraryError error;
  // The carriage return has to go from directive and text lines alike: left in, the title would
  // read "One\r" and the text "Text\r".
  ASSERT_TRUE(os2::pm::ParseHelpLibrary(".panel 1 1 One\r\nText\r\n", library, error)) << error.reason;
  EXPECT_EQ(library.panels[0].title, "One");
  EXPECT_EQ(library.panels[0].lines, (std::vector<std::string>{"Text"}));
}

TEST(HelpLibraryFormat, RefusesWhatWouldShowWrongAndNamesTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  };
  // Lines count from 1, so the second .keys of the four-line text is reported at 4. Ids 0 and
  // 65536 and level 7 lie just outside their ranges. The reason is only a fragment to be found in
  // the message.
  const Case cases[] = {
      {"Text first\n.panel 1 1 A\n", 1, "text before"},
      {".panel 0 1 A\n", 1, "id from 1 to 65535"},
      {".panel 65536 1 A\n", 1, "id from 1 to 65535"},
      {".panel x 1 A\n", 1, "id from 1 to 65535"},
      {".panel 1 7 A\n", 1, "level from 0 to 6"},
      {".panel 1 1\n", 1, "title"},
      {".panel 1 1 A\n.panel 1 1 B\n", 2, "twice"},
      {".index Early\n", 1, "before the first"},
      {".panel 1 1 A\n.index\n", 2, "needs a term"},
      {".panel 1 1 A\n.keys\n.panel 2 1 B\n.keys\n", 4, "second .keys"},
      {".panel 1 1 A\n.pannel 2 1 B\n", 2, "unknown directive"},
      {".panel 1 1 A\nSee [2 B].\n", 2, "panel 2"},
      {".panel 1 1 A\nSee [B].\n", 2, "[ID text]"},
      {".panel 1 1 A\nSee [1 open\n", 2, "[ID text]"},
  };
  for (const Case& c : cases) {
    HelpLibrary library;
    HelpLibraryError error;
    EXPECT_FALSE(os2::pm::ParseHelpLibrary(c.text, library, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.text << " gave " << error.reason;
  }
}

TEST(HelpLibraryFormat, LinesSplitIntoTextAndLinks) {
  // "[7512 Backup]" becomes a link, while "[[" stands for one plain bracket and opens none, so the
  // rest of the line stays a single piece.
  const auto pieces = os2::pm::SplitHelpLine("Choose [7512 Backup] or [[not a link].");
  ASSERT_TRUE(pieces);
  ASSERT_EQ(pieces->size(), 3u);
  EXPECT_EQ((*pieces)[0].text, "Choose ");
  EXPECT_EQ((*pieces)[1].text, "Backup");
  EXPECT_EQ((*pieces)[1].link, 7512);
  EXPECT_EQ((*pieces)[2].text, " or [not a link].");
  // Panel ids start at 1, which leaves 0 free to mark plain text.
  EXPECT_EQ((*pieces)[2].link, 0);
}

class HelpLibrarySearch : public os2::test::PrefixTest {
 protected:
  // HELP starts without a value, so the first lookup cannot be answered from the surroundings; a
  // test that needs a path sets one.
  os2::test::ScopedVariable noOwnHelp_{"HELP", std::nullopt};
  void Put(const char* relative, const char* title) {
    prefix.WriteHostFile(relative, std::string(".panel 1 1 ") + title + "\n");
  }
  // Any nonzero code becomes "none", so a test that cares about the kind of failure calls
  // LoadHelpLibrary itself.
  std::string TitleFound(const char* name) {
    HelpLibrary library;
    HelpLibraryError error;
    if (os2::pm::LoadHelpLibrary(name, library, error) != 0) return "none";
    return library.panels.at(0).title;
  }
};

TEST_F(HelpLibrarySearch, CurrentDirectoryThenHelpPathThenGivenPath) {
  EXPECT_EQ(TitleFound("APP.HLP"), "none");
  Put("drives/C/OS2/HELP/APP.HLP", "help path");
  Put("drives/C/OTHER/APP.HLP", "other");
  // The search has to get past a folder that was not made and reach the second entry. The
  // lower-case name must still match APP.HLP.
  os2::test::SetSystemVariable("HELP", "C:\\NOWHERE;C:\\OS2\\HELP;");
  EXPECT_EQ(TitleFound("app.hlp"), "help path");
  Put("drives/C/WORK/APP.HLP", "current");
  ASSERT_EQ(DosSetCurrentDir("C:\\WORK"), NO_ERROR);
  EXPECT_EQ(TitleFound("APP.HLP"), "current");
  EXPECT_EQ(TitleFound("C:\\OTHER\\APP.HLP"), "other");
  // A name with a path is taken as given: APP.HLP lies in the current directory and on the help
  // path, yet neither stands in.
  EXPECT_EQ(TitleFound("C:\\MISSING\\APP.HLP"), "none");
}

TEST_F(HelpLibrarySearch, LastInDistBesideTheProgramsFolder) {
  const fs::path dist = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "dist";
  const std::string name = "PMTEST" + std::to_string(getpid() % 100) + ".HLP";
  // The braces below end the stream, which writes the file out before the lookup reads it.
  fs::create_directories(dist);
  { std::ofstream(dist / name) << ".panel 1 1 dist\n"; }
  EXPECT_EQ(TitleFound(name.c_str()), "dist");
  Put(("drives/C/" + name).c_str(), "current");
  EXPECT_EQ(TitleFound(name.c_str()), "current");
  // This folder lies outside the prefix, so the test removes its file itself. The checks above are
  // EXPECT, so a failed one still gets here.
  fs::remove(dist / name);
}

TEST_F(HelpLibrarySearch, BrokenLibraryIsNoLibrary) {
  Put("drives/C/BROKEN.HLP", "fine");
  prefix.WriteHostFile("drives/C/BROKEN.HLP", "no panel\n");
  HelpLibrary library;
  HelpLibraryError error;
  EXPECT_EQ(os2::pm::LoadHelpLibrary("C:\\BROKEN.HLP", library, error), HMERR_INVALID_LIB_FILE);
  EXPECT_EQ(error.line, 1);
}

}  // namespace
