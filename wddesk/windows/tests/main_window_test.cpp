// The main window's functions end to end, driven as a user drives them, with
// the emulated system looked at afterwards.
#include <QLineEdit>
#include <QToolButton>

#include "prf/prf.h"
#include "window_fixture.h"

namespace wddesk::windows::test {
namespace {


TEST_F(WindowTest, BackupFromTheMenuListsTheNewSetFirst) {
  SaveScreenshot(&Main(), "7500");
  ASSERT_EQ(Rows("7506").size(), 0);
  QString lines;
  BackUp(&lines);
  EXPECT_TRUE(lines.contains("Initiated Workplace Image Backup")) << lines.toStdString();
  EXPECT_TRUE(lines.contains("Completed Workplace Image Backup")) << lines.toStdString();
  EXPECT_TRUE(fs::exists(Host("ARCHIVE/R0000000.CTL")));
  const QStringList rows = Rows("7506");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith("Created ")) << rows[0].toStdString();

  // A second one comes first (the later time stamp sorts higher).
  BackUp();
  ASSERT_EQ(Rows("7506").size(), 2);
  EXPECT_GE(Rows("7506")[0], Rows("7506")[1]);
  EXPECT_EQ(ui->Main()->SelectedArchiveEntry(), std::nullopt);
  Select("7506", 0);
  const std::optional<ArchiveListEntry> selected = ui->Main()->SelectedArchiveEntry();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->text, Rows("7506")[0].toStdString());
  EXPECT_TRUE(fs::exists(Host("ARCHIVE/" + selected->controlFileName)));
}

}  // namespace
}  // namespace wddesk::windows::test
