// The desktop view's pop-up menu on an object manager: its Open submenu
// carries the class's Selector item, which opens the Selector.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <memory>

#include "pm/desktop/desktop_view.h"
#include "wdobjcls/tests/manager_fixture.h"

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

}  // namespace
}  // namespace wdobjcls::test
