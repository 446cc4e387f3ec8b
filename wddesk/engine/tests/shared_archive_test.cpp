// Two processes backing up into one archive location at once never share
// a data file number or a set number.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "backup_test_support.h"
#include "engine/archive_set_format.h"
#include "test_prefix.h"
#include "test_processes.h"

namespace wddesk {
namespace {

pid_t Spawn(const std::vector<std::string>& arguments) {
  pid_t pid = os2::test::SpawnProcess(arguments);
  EXPECT_GT(pid, 0);
  return pid;
}

int Wait(pid_t pid) { return os2::test::WaitForProcess(pid); }

class SharedArchiveTest : public os2::test::PrefixTest {};

TEST_F(SharedArchiveTest, TwoProcessesNeverShareANumber) {
  constexpr int kBackupsEach = 6;
  constexpr int kFiles = 20;
  test::MakeOs2Dir("C:\\ARCHIVE");
  const char* desktops[] = {"C:\\ONE", "C:\\TWO"};
  for (const char* desktop : desktops) {
    test::MakeOs2Dir(desktop);
    for (int f = 0; f < kFiles; ++f)
      test::WriteOs2File(std::string(desktop) + "\\F" + std::to_string(f), std::string(desktop) + " file " + std::to_string(f));
  }
  pid_t first = Spawn({WDDESK_BACKUP_RUNNER, desktops[0], std::to_string(kBackupsEach)});
  pid_t second = Spawn({WDDESK_BACKUP_RUNNER, desktops[1], std::to_string(kBackupsEach)});
  ASSERT_EQ(Wait(first), 0);
  ASSERT_EQ(Wait(second), 0);

  std::vector<std::string> names = test::ListNames("C:\\ARCHIVE");
  std::map<std::string, std::string> ownerOfDataFile;
  std::map<std::string, int> setsOf;
  int controlFiles = 0;
  for (const std::string& name : names) {
    if (name.substr(8) != ".CTL") continue;
    ++controlFiles;
    const std::string control = test::ReadOs2File("C:\\ARCHIVE\\" + name);
    std::string desktop;
    int files = 0;
    for (const std::string& line : test::SplitCrLfLines(control)) {
      ControlRecord record;
      LONG id = ParseControlLine(line, record);
      if (id == kControlDesktop) desktop = record.path;
      if (id != kControlFile) continue;
      ++files;
      auto [it, inserted] = ownerOfDataFile.emplace(record.dataFile, name);
      EXPECT_TRUE(inserted) << record.dataFile << " named by " << it->second << " and " << name;
      // The data file holds this set's own file.
      EXPECT_EQ(test::ReadOs2File("C:\\ARCHIVE\\" + record.dataFile), test::ReadOs2File(record.path)) << name;
      EXPECT_EQ(record.path.rfind(desktop + "\\", 0), 0u) << name;
    }
    EXPECT_EQ(files, kFiles) << name;
    ++setsOf[desktop];
  }
  EXPECT_EQ(controlFiles, 2 * kBackupsEach);
  EXPECT_EQ(setsOf["C:\\ONE"], kBackupsEach);
  EXPECT_EQ(setsOf["C:\\TWO"], kBackupsEach);
  // Every data file of the location belongs to exactly one set.
  for (const std::string& name : names)
    if (name.substr(8) == ".DAT") {
      EXPECT_TRUE(ownerOfDataFile.count(name)) << name;
    }
}

}  // namespace
}  // namespace wddesk
