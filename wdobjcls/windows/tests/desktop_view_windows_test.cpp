// The desktop view on an object manager: its pop-up menu's Open submenu
// carries the class's Selector item, which opens the Selector; Pick up and
// Drop hand an object over without a mouse; the settings notebook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <filesystem>
#include <QTimer>
#include <functional>
#include <memory>

#include "pm/desktop/desktop_view.h"
#include "pm/desktop/object_icons.h"
#include "wdobjcls/tests/manager_fixture.h"
#include "wdobjcls/windows/paths_page.h"

namespace wdobjcls::test {
namespace {

TEST_F(ManagerTest, PopupMenuOffersTheSelectorOfTheObjectManager) {
  ASSERT_NE(Manager(), nullptr);
  QWidget* window = os2::pm::OpenFolderWindow("<WP_DESKTOP>");
  ASSERT_NE(window, nullptr);
  auto* view = window->findChild<QListWidget*>();
  ASSERT_NE(view, nullptr);
  auto items = view->findItems("Object Manager", Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  QPoint at = view->visualItemRect(items.front()).center();

  QStringList openItems;
  QTimer::singleShot(50, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    for (QAction* action : popup->actions())
      if (action->menu() && action->text() == "&Open")
        for (QAction* item : action->menu()->actions()) openItems << item->text();
    for (QAction* action : popup->actions())
      if (action->menu())
        for (QAction* item : action->menu()->actions())
          if (item->text() == "Se&lector") item->trigger();
    popup->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(window, &event);
  EXPECT_TRUE(openItems.contains("Se&lector")) << openItems.join(",").toStdString();
  bool selectorOpen = false;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "KSUObjectSelector" && top->isVisible()) {
      selectorOpen = true;
      top->close();
    }
  EXPECT_TRUE(selectorOpen);
  window->close();
  QApplication::processEvents();
}

// The class's pointer 300 is what the view shows for an object manager:
// the very picture WinLoadPointer makes of the module's resource, the
// lens of the class icon light blue and its corners see-through.
TEST_F(ManagerTest, TheViewShowsTheClassPointerOfTheManager) {
  WPObject* manager = Manager();
  ASSERT_NE(manager, nullptr);
  ICONINFO info;
  ASSERT_EQ(manager->wpQueryIconData(&info), sizeof(ICONINFO));
  ASSERT_EQ(info.fFormat, ICON_RESOURCE);
  EXPECT_EQ(info.resid, 300u);
  HPOINTER loaded = WinLoadPointer(HWND_DESKTOP, info.hmod, 300);
  ASSERT_NE(loaded, 0u);
  QImage expected = os2::pm::PointerPixmap(loaded).toImage().convertToFormat(QImage::Format_ARGB32);
  WinDestroyPointer(loaded);
  EXPECT_EQ(expected.pixel(13, 13), 0xFF9CC8F0u);
  EXPECT_EQ(qAlpha(expected.pixel(31, 0)), 0);

  QWidget* window = os2::pm::OpenFolderWindow("<WP_DESKTOP>");
  ASSERT_NE(window, nullptr);
  auto* view = window->findChild<QListWidget*>();
  ASSERT_NE(view, nullptr);
  auto items = view->findItems("Object Manager", Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  QImage shown = items.front()->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shown, expected);
  QApplication::processEvents();
  std::filesystem::create_directories(WDOBJCLS_SCREENSHOT_DIR);
  window->grab().save(QString(WDOBJCLS_SCREENSHOT_DIR) + "/desktop-view-manager-icon.png", "PNG");
  window->close();
  QApplication::processEvents();
}

// An object's icon follows its settings: a new ICONFILE (here a PNG) is
// what the view shows next, not the picture made before.
TEST_F(ManagerTest, AnIconFileSetLaterIsTheIconShown) {
  HOBJECT handle = Create("WPProgram", "Painted", "EXENAME=E.EXE;");
  ASSERT_NE(handle, 0u);
  WPObject* program = Object<WPObject>(handle);
  ASSERT_NE(program, nullptr);
  auto centre = [](WPObject* object) { return os2::pm::ObjectIcon(object).toImage().pixel(16, 16); };
  EXPECT_NE(centre(program), 0xFFFF0000u);  // the class picture
  QImage red(40, 40, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(QString::fromStdString((prefix.DriveDir('C') / "RED.PNG").string()), "PNG"));
  ASSERT_TRUE(WinSetObjectData(handle, "ICONFILE=C:\\RED.PNG;"));
  EXPECT_EQ(centre(Object<WPObject>(handle)), 0xFFFF0000u);
  EXPECT_TRUE(WinSetObjectData(handle, "ICONFILE=;"));
  EXPECT_NE(centre(Object<WPObject>(handle)), 0xFFFF0000u);
}

// Once the view shows objects, an object's help opens the help window
// with the panel from the object's library.
TEST_F(ManagerTest, HelpFromTheManagersPageOpensTheHelpWindow) {
  WPObject* manager = Manager();
  ASSERT_NE(manager, nullptr);
  QWidget* window = os2::pm::OpenFolderWindow("<WP_DESKTOP>");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(manager->wpAddSettingsPages(5));
  auto* data = static_cast<PathsPageData*>(manager->SettingsPages().back().info.pCreateParams);
  std::unique_ptr<QWidget> page(CreatePathsPage(data));
  page->show();
  page->findChild<QPushButton*>("4406")->click();
  EXPECT_EQ(manager->LastHelpRequest().panel, 4400u);
  QWidget* help = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "help" && top->isVisible()) help = top;
  ASSERT_NE(help, nullptr);
  auto* text = help->findChild<QTextBrowser*>();
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->toPlainText().isEmpty());
  std::filesystem::create_directories(WDOBJCLS_SCREENSHOT_DIR);
  help->grab().save(QString(WDOBJCLS_SCREENSHOT_DIR) + "/object-manager-paths-help.png");
  help->close();
  window->close();
  QApplication::processEvents();
}

TEST_F(ManagerTest, ShiftF10OpensThePopupMenuOfTheCurrentObject) {
  ASSERT_NE(Manager(), nullptr);
  QWidget* window = os2::pm::OpenFolderWindow("<WP_DESKTOP>");
  ASSERT_NE(window, nullptr);
  auto* view = window->findChild<QListWidget*>();
  ASSERT_NE(view, nullptr);
  auto items = view->findItems("Object Manager", Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  view->setCurrentItem(items.front());

  QStringList menuItems;
  QTimer::singleShot(50, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    for (QAction* action : popup->actions()) menuItems << action->text();
    popup->close();
  });
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
  QApplication::sendEvent(view, &press);
  EXPECT_TRUE(menuItems.contains("&Open") && menuItems.contains("&Help")) << menuItems.join(",").toStdString();

  // F10 alone is no pop-up key.
  menuItems.clear();
  QTimer::singleShot(50, [&] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      menuItems << "popup";
      popup->close();
    }
  });
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
  QApplication::sendEvent(view, &plain);
  QEventLoop loop;
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(menuItems.isEmpty());
  window->close();
  QApplication::processEvents();
}

}  // namespace
}  // namespace wdobjcls::test

namespace wdobjcls::test {
namespace {

TEST_F(ManagerTest, SettingsNotebookHasTheGeneralAndPathsPages) {
  WPObject* manager = Manager("OBJECTID=<OBJMAN>;ICONPATH=C:\\ICONS;");
  QWidget* notebook = os2::pm::OpenSettingsNotebook(manager);
  ASSERT_NE(notebook, nullptr);
  auto* tabs = notebook->findChild<QTabWidget*>("notebook");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "General");
  EXPECT_EQ(tabs->tabText(1), "Paths");
  auto* icon = tabs->widget(1)->findChild<QLineEdit*>("4402");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->text(), "C:\\ICONS");
  tabs->setCurrentIndex(1);
  std::filesystem::create_directories(WDOBJCLS_SCREENSHOT_DIR);
  notebook->grab().save(QString(WDOBJCLS_SCREENSHOT_DIR) + "/object-manager-settings.png");

  auto* title = notebook->findChild<QLineEdit*>("title");
  title->setText("Renamed Manager");
  emit title->editingFinished();
  EXPECT_STREQ(manager->wpQueryTitle(), "Renamed Manager");
  notebook->close();
  QApplication::processEvents();
}

}  // namespace
}  // namespace wdobjcls::test

namespace wdobjcls::test {
namespace {

// Opens the pop-up menu on the titled item and triggers its action `text`.
bool TriggerPopup(QWidget* window, const char* title, const QString& text) {
  auto* view = window->findChild<QListWidget*>();
  auto items = view->findItems(title, Qt::MatchExactly);
  if (items.size() != 1) return false;
  QPoint at = view->visualItemRect(items.front()).center();
  bool triggered = false;
  QTimer::singleShot(50, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    QAction* chosen = nullptr;
    for (QAction* action : popup->actions())
      if (action->text() == text) chosen = action;
    popup->close();
    if (chosen) {
      triggered = true;
      chosen->trigger();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(window, &event);
  return triggered;
}

TEST_F(ManagerTest, PickUpAndDropWithoutAMouseOpensTheDialog) {
  ASSERT_NE(Manager(), nullptr);
  ASSERT_NE(Create("WPProgram", "Editor", "EXENAME=E.EXE;"), 0u);
  QWidget* window = os2::pm::OpenFolderWindow("<WP_DESKTOP>");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(TriggerPopup(window, "Editor", "&Pick up"));
  std::string shown;
  std::function<void()> watch = [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "4100" && top->isVisible()) {
        shown = top->findChild<QLineEdit*>("4109")->text().toStdString();
        static_cast<QDialog*>(top)->reject();
        return;
      }
    QTimer::singleShot(10, watch);
  };
  QTimer::singleShot(0, watch);
  ASSERT_TRUE(TriggerPopup(window, "Object Manager", "D&rop"));
  EXPECT_EQ(shown, "Editor");
  window->close();
  QApplication::processEvents();
}

}  // namespace
}  // namespace wdobjcls::test
