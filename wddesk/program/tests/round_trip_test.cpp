// Backup and restore as two runs of wddesk on a fresh system: names with
// commas, and folders renamed inside renamed folders when the drive has
// turned FAT, come back byte for byte with their attribute bits and
// extended attributes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "booted_system.h"
#include "engine/tests/backup_test_support.h"
#include "engine/tests/tree_snapshot.h"

namespace wddesk::test {
namespace {

// Saves a small folder tree with one wddesk process, restores it with another and compares the
// result with a snapshot taken before the backup. Each RoundTrip is one case for the single
// parameterized test, which builds the tree, sets its extended attributes and attribute bits, and
// may turn drive C into FAT between the two runs. Renamed translates the snapshot's paths into the
// names expected after the restore.
struct RoundTrip {
  const char* what;
  const char* top;  // below the desktop
  std::vector<std::string> directories;
  std::map<std::string, std::string> files;  // path below the desktop, contents
  bool restoreOntoFat;
  // Saved names and the names they come back under, longest first.
  std::vector<std::pair<std::string, std::string>> renamed;
};

class RoundTripTest : public BootedSystemTest, public ::testing::WithParamInterface<RoundTrip> {};

// The first pair that fits wins, hence the longest-first order: were "\Inner Folder" tried first,
// Budget Report.txt below it would keep its long name. A path that no pair fits stays as it is.
std::string Renamed(std::string path, const std::vector<std::pair<std::string, std::string>>& renamed) {
  for (const auto& [from, to] : renamed)
    if (path.rfind(from, 0) == 0) return to + path.substr(from.size());
  return path;
}

TEST_P(RoundTripTest, ComesBackWholeFromAnotherRun) {
  const RoundTrip& c = GetParam();
  for (const std::string& directory : c.directories) MakeOs2Dir("C:\\Desktop" + directory);
  for (const auto& [path, contents] : c.files) {
    WriteOs2File("C:\\Desktop" + path, contents);
    SetEas("C:\\Desktop" + path, {TextEa(".SUBJECT", "subject of " + path)});
  }
  for (const std::string& directory : c.directories)
    SetEas("C:\\Desktop" + directory, {TextEa(".SUBJECT", "folder " + directory), TextEa("ID", directory)});
  // The map is sorted, so this is the file whose path sorts first; a case needs at least one file.
  SetAttributes("C:\\Desktop" + c.files.begin()->first, FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED);
  const auto saved = TreeOf(std::string("C:\\Desktop") + c.top);
  // The top folder itself is not in the snapshot, hence the minus one: 2 folders and 2 files give
  // 3 items. The check also keeps two empty trees from passing as equal.
  ASSERT_EQ(saved.size(), c.directories.size() + c.files.size() - 1);

  ProgramResult run = RunWddesk({"/BACKUP", "/NOPROMPT"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The drive changes only after the backup, so the set holds the long names and the restore has
  // to shorten them.
  if (c.restoreOntoFat)
    prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].type = os2::dos::FileSystemType::FAT; });
  run = RunWddesk({"/RESTORE", "/NOPROMPT"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");

  std::map<std::string, TreeItem> expected;
  for (const auto& [path, item] : saved) expected[Renamed(path, c.renamed)] = item;
  // The restored desktop is C:\Desktop0, beside the original, and the top folder may have a new
  // name too.
  EXPECT_EQ(TreeOf("C:\\Desktop0" + Renamed(c.top, c.renamed)), expected);
}

// The explicit length of the first budget text keeps its zero byte and what follows. Test names
// come from restoreOntoFat alone and must be unique, so a third case needs another naming rule.
INSTANTIATE_TEST_SUITE_P(
    Names, RoundTripTest,
    ::testing::Values(
        RoundTrip{"commas",
                  "\\Smith, John",
                  {"\\Smith, John", "\\Smith, John\\Letters, 1996"},
                  {{"\\Smith, John\\Budget, 2026.txt", std::string("1,2\r\n\0\"3\"", 10)},
                   {"\\Smith, John\\Letters, 1996\\To Jane, with love", "dear Jane"}},
                  false,
                  {}},
        RoundTrip{"renamed folder in renamed folder on FAT",
                  "\\Long Folder",
                  {"\\Long Folder", "\\Long Folder\\Inner Folder"},
                  {{"\\Long Folder\\Inner Folder\\Budget Report.txt", "budget"},
                   {"\\Long Folder\\Inner Folder\\SHORT.TXT", "short"},
                   {"\\Long Folder\\TOP.TXT", "top"}},
                  true,
                  {{"\\Inner Folder\\Budget Report.txt", "\\INNER_FO\\BUDGET_R.TXT"},
                   {"\\Inner Folder", "\\INNER_FO"},
                   {"\\Long Folder", "\\LONG_FOL"}}}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.restoreOntoFat ? "Fat" : "Commas"; });

}  // namespace
}  // namespace wddesk::test
