// The Selector driven offscreen: opened from a real object manager, its
// tree filled by its thread, records picked as a user picks them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <functional>

#include "pm/recording.h"
#include "wdobjcls/manager_calls.h"
#include "wdobjcls/tests/manager_fixture.h"

namespace wdobjcls::test {
namespace {

std::vector<QWidget*> Selectors() {
  std::vector<QWidget*> found;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "KSUObjectSelector" && window->isVisible()) found.push_back(window);
  return found;
}

// The tree as text: titles, two blanks a level, "+" on expanded records.
void Describe(QTreeWidgetItem* item, int depth, std::string& out) {
  out += std::string(depth * 2, ' ') + item->text(0).toStdString() + (item->isExpanded() ? " +" : "") + "\n";
  for (int i = 0; i < item->childCount(); ++i) Describe(item->child(i), depth + 1, out);
}

class SelectorTest : public ManagerTest {
 protected:
  void TearDown() override {
    for (QWidget* window : Selectors()) window->close();
    QApplication::processEvents();
    os2::pm::SetBoxAnswerer(nullptr);
  }
  QTreeWidget* Open(WPObject* manager) {
    manager->wpViewObject(0, 25864, 0);
    std::vector<QWidget*> open = Selectors();
    return open.empty() ? nullptr : open.back()->findChild<QTreeWidget*>("256");
  }
  // Serves the window until its tree holds `records` records (or 5 s pass).
  std::string WaitForTree(QTreeWidget* tree, int records) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      QApplication::processEvents();
      int count = 0;
      for (QTreeWidgetItemIterator it(tree); *it; ++it) ++count;
      if (count >= records) break;
    }
    std::string out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) Describe(tree->topLevelItem(i), 0, out);
    return out;
  }
  void Desktop() {
    ASSERT_NE(Create("WPFolder", "Tools", ""), 0u);
    ASSERT_NE(Create("WPProgram", "Hammer", "EXENAME=H.EXE;", "C:\\Desktop\\Tools"), 0u);
    ASSERT_NE(Create("WPFolder", "Drawer", "", "C:\\Desktop\\Tools"), 0u);
    ASSERT_NE(Create("WPProgram", "Nail", "EXENAME=N.EXE;", "C:\\Desktop\\Tools\\Drawer"), 0u);
    ASSERT_NE(Create("WPDrives", "Drives", ""), 0u);
  }
};

TEST_F(SelectorTest, ShowsTheOwningDesktopAsOneExpandedTree) {
  WPObject* manager = Manager();
  Desktop();
  QTreeWidget* tree = Open(manager);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(WaitForTree(tree, 7),
            "Desktop +\n  Drives\n  Tools\n    Drawer\n      Nail\n    Hammer\n  Object Manager\n");
  std::filesystem::create_directories(WDOBJCLS_SCREENSHOT_DIR);
  tree->expandAll();
  tree->window()->grab().save(QString(WDOBJCLS_SCREENSHOT_DIR) + "/object-selector.png");
}

TEST_F(SelectorTest, OpeningTwiceKeepsOneWindow) {
  WPObject* manager = Manager();
  QTreeWidget* tree = Open(manager);
  ASSERT_NE(tree, nullptr);
  WaitForTree(tree, 2);
  EXPECT_TRUE(manager->wpMenuItemSelected(0, 25864));
  EXPECT_EQ(Selectors().size(), 1u);
}

TEST_F(SelectorTest, PickedRecordsFollowTheDialog) {
  WPObject* manager = Manager();
  Desktop();
  QTreeWidget* tree = Open(manager);
  ASSERT_NE(tree, nullptr);
  WaitForTree(tree, 7);
  auto find = [&](const char* title) -> QTreeWidgetItem* {
    auto items = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return items.empty() ? nullptr : items.front();
  };
  auto withDialog = [](std::function<void(QDialog*)> act) {
    std::function<void()> watch = [act, &watch] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "4100" && window->isVisible()) return act(static_cast<QDialog*>(window));
      QTimer::singleShot(10, watch);
    };
    QTimer::singleShot(0, watch);
  };
  // Rename: the record takes the new title; a change of case only does not.
  QTreeWidgetItem* hammer = find("Hammer");
  ASSERT_NE(hammer, nullptr);
  std::function<void()> keepWatch;
  withDialog([](QDialog* dialog) {
    auto* title = dialog->findChild<QLineEdit*>("4109");
    title->selectAll();
    title->insert("Mallet");
    dialog->findChild<QPushButton*>("4101")->click();
  });
  emit tree->itemActivated(hammer, 0);
  EXPECT_EQ(hammer->text(0), "Mallet");
  withDialog([](QDialog* dialog) {
    auto* title = dialog->findChild<QLineEdit*>("4109");
    title->selectAll();
    title->insert("MALLET");
    dialog->findChild<QPushButton*>("4101")->click();
  });
  emit tree->itemActivated(hammer, 0);
  EXPECT_EQ(hammer->text(0), "Mallet");

  // Delete a folder: its record goes with those below it.
  os2::pm::SetBoxAnswerer([](const os2::pm::BoxRecord&) -> std::optional<ULONG> { return 6; });
  withDialog([](QDialog* dialog) { dialog->findChild<QPushButton*>("4104")->click(); });
  emit tree->itemActivated(find("Drawer"), 0);
  EXPECT_EQ(find("Drawer"), nullptr);
  EXPECT_EQ(find("Nail"), nullptr);
  EXPECT_NE(find("Mallet"), nullptr);
}

TEST_F(SelectorTest, ClosedWhileFillingStopsAndKeepsItsPlace) {
  WPObject* manager = Manager();
  for (int i = 0; i < 150; ++i)
    ASSERT_NE(Create("WPProgram", ("Program " + std::to_string(i)).c_str(), "EXENAME=P.EXE;"), 0u);
  manager->wpViewObject(0, 25864, 0);
  ASSERT_EQ(Selectors().size(), 1u);
  QWidget* window = Selectors().front();
  window->setGeometry(40, 50, 300, 400);
  // Nothing the fill found has been served yet: the close comes mid-fill,
  // as the shell closing the view would; the fill stops, the window goes.
  auto* filling = window->findChild<QTreeWidget*>("256");
  EXPECT_LT(filling->topLevelItemCount(), 1);
  window->close();
  QApplication::processEvents();
  EXPECT_TRUE(Selectors().empty());
  SWP saved = ManagerSelTreePos(manager);
  EXPECT_EQ(saved.cx, 300);
  EXPECT_EQ(saved.cy, 400);

  QTreeWidget* tree = Open(manager);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->window()->geometry().size(), QSize(300, 400));
}

}  // namespace
}  // namespace wdobjcls::test
