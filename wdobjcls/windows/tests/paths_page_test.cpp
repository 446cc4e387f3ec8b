// The Paths page driven offscreen: typing applies at once, Undo restores.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "wdobjcls/manager_calls.h"
#include "wdobjcls/tests/manager_fixture.h"
#include "wdobjcls/windows/paths_page.h"

namespace wdobjcls::test {
namespace {

TEST_F(ManagerTest, PathsPageAppliesEveryKeystrokeAndUndoes) {
  WPObject* manager = Manager("OBJECTID=<OBJMAN>;ICONPATH=C:\\ICONS;SAVEPATH=C:\\OMF;");
  ASSERT_TRUE(manager->wpAddSettingsPages(5));
  auto* data = static_cast<PathsPageData*>(manager->SettingsPages().back().info.pCreateParams);
  std::unique_ptr<QWidget> page(CreatePathsPage(data));
  page->show();
  auto* icon = page->findChild<QLineEdit*>("4402");
  auto* save = page->findChild<QLineEdit*>("4404");
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(icon->text(), "C:\\ICONS");
  EXPECT_EQ(save->text(), "C:\\OMF");
  EXPECT_EQ(icon->maxLength(), 259);

  icon->setFocus();
  icon->end(false);
  QTest::keyClick(icon, Qt::Key_2);
  EXPECT_EQ(ManagerIconPath(manager), "C:\\ICONS2");
  EXPECT_EQ(SuiteUserString("IconPath"), "C:\\ICONS2");
  QTest::keyClick(icon, Qt::Key_Return);  // swallowed: the page stays
  EXPECT_TRUE(page->isVisible());
  std::filesystem::create_directories(WDOBJCLS_SCREENSHOT_DIR);
  page->grab().save(QString(WDOBJCLS_SCREENSHOT_DIR) + "/object-manager-paths-page.png");

  // Emptied: the object follows, the default stays.
  save->clear();
  EXPECT_EQ(ManagerSavePath(manager), "");
  EXPECT_EQ(SuiteUserString("SavePath"), "C:\\OMF");

  page->findChild<QPushButton*>("4405")->click();
  EXPECT_EQ(ManagerIconPath(manager), "C:\\ICONS");
  EXPECT_EQ(ManagerSavePath(manager), "C:\\OMF");
  EXPECT_EQ(icon->text(), "C:\\ICONS");

  page->findChild<QPushButton*>("4406")->click();
  EXPECT_EQ(manager->LastHelpRequest().panel, 4400u);
}

}  // namespace
}  // namespace wdobjcls::test
