// A damaged companion (the layer's store of one object's attributes and
// extended attributes) in the desktop tree: the backup reports the item,
// leaves it out and saves everything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "backup_test_support.h"
#include "engine/archive_set_format.h"
#include "engine/image_backup.h"
#include "engine/progress.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"

namespace wddesk {
namespace {

using test::MakeOs2Dir;
using test::ReadOs2File;
using test::WriteOs2File;

class DamagedCompanionTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    MakeOs2Dir("C:\\ARCHIVE");
    settings.SetArchiveLocation("C:\\ARCHIVE");
    settings.SetMaxGenerations(9);
    SetProgressWindow(&window);
  }
  void TearDown() override { SetProgressWindow(nullptr); }

  // Writes garbage over the companion of an object of drive C.
  void DamageCompanion(const std::string& relative) {
    std::ofstream(prefix.DriveDir('C') / (relative + ":ea"), std::ios::binary | std::ios::trunc) << "garbage";
  }

  std::vector<std::string> Reported() {
    std::vector<std::string> texts;
    for (ProgressMessage& message : window.TakeAll()) texts.push_back(message.text);
    return texts;
  }

  WorkplaceSettings settings;
  ProgressQueue window;
};

TEST_F(DamagedCompanionTest, ItemIsReportedAndLeftOutAndTheRestIsSaved) {
  MakeOs2Dir("C:\\DESK");
  MakeOs2Dir("C:\\DESK\\Bad Folder");
  WriteOs2File("C:\\DESK\\Bad Folder\\inside", "inside");
  MakeOs2Dir("C:\\DESK\\Good");
  WriteOs2File("C:\\DESK\\Good\\kept", "kept");
  WriteOs2File("C:\\DESK\\bad file", "bad");
  WriteOs2File("C:\\DESK\\good file", "good");
  test::SetEas("C:\\DESK\\good file", {os2::dos::Ea{0, ".SUBJECT", test::Bytes("x")}});
  DamageCompanion("DESK/Bad Folder");
  DamageCompanion("DESK/bad file");
  settings.SetDesktopDirectory("C:\\DESK");

  EXPECT_EQ(BackupImage(settings, 1), 0u);
  std::vector<std::string> records;
  for (const std::string& line : test::SplitCrLfLines(ReadOs2File("C:\\ARCHIVE\\R0000000.CTL"))) {
    ControlRecord record;
    const LONG id = ParseControlLine(line, record);
    if (id == kControlDir || id == kControlFile || id == kControlEa)
      records.push_back(line.substr(0, 4) + record.path);
  }
  // The folder is saved without its attributes, the file left out.
  EXPECT_EQ(records, (std::vector<std::string>{"DIR C:\\DESK", "DIR C:\\DESK\\Bad Folder",
                                               "FILEC:\\DESK\\Bad Folder\\inside", "DIR C:\\DESK\\Good",
                                               "FILEC:\\DESK\\Good\\kept", "FILEC:\\DESK\\good file",
                                               "EA  C:\\DESK\\good file"}));
  const std::vector<std::string> reported = Reported();
  EXPECT_EQ(std::count(reported.begin(), reported.end(), "Error 276 occurred on line 2663\n"), 1);
  EXPECT_EQ(std::count(reported.begin(), reported.end(), "Error 276 occurred on line 2453\n"), 1);
  EXPECT_EQ(reported.back(), "Completed Workplace Image Backup\n");
}

}  // namespace
}  // namespace wddesk
