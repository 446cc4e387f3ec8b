// Finding and acting on the windows of a test's Qt session, as a user
// would: top-level windows by object name, and a window that a modal loop
// shows (a box, a file dialog) handled from inside that loop.
#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace os2::test {

// The visible top-level window of that object name, or null.
inline QWidget* TopLevel(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == name && widget->isVisible()) return widget;
  return nullptr;
}

// Acts on a window once it shows, from inside whatever modal loop runs then.
inline void WhenShown(const QString& name, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer();
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
    if (QWidget* window = TopLevel(name)) {
      timer->stop();
      timer->deleteLater();
      act(window);
    }
  });
  timer->start();
}

}  // namespace os2::test
