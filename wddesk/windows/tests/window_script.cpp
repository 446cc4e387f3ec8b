#include "window_script.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace wddesk::windows::test {

QWidget* FindTopLevel(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->objectName() == name) return widget;
  return nullptr;
}

void SaveScreenshot(QWidget* window, const QString& name) {
  static std::set<QString> saved;
  if (!saved.insert(name).second) return;
  const QString dir = QString::fromLocal8Bit(WDDESK_SCREENSHOTS);
  QDir().mkpath(dir);
  window->grab().save(dir + "/" + name + ".png");
}

WindowScript::WindowScript(std::deque<Step> steps, int timeLimitMs)
    : steps_(std::move(steps)), timeLimitMs_(timeLimitMs) {
  clock_.start();
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start(10);
}

WindowScript::~WindowScript() {
  if (!steps_.empty()) ADD_FAILURE() << "window " << steps_.front().window.toStdString() << " never came";
}

void WindowScript::Finish() {
  while (!steps_.empty() && clock_.elapsed() < timeLimitMs_) QApplication::processEvents(QEventLoop::AllEvents, 20);
  Poll();
}

void WindowScript::Poll() {
  if (steps_.empty()) return;
  if (clock_.elapsed() > timeLimitMs_) {
    timer_.stop();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    return;
  }
  QWidget* window = FindTopLevel(steps_.front().window);
  if (!window || (steps_.front().ready && !steps_.front().ready(window))) return;
  Step step = std::move(steps_.front());
  steps_.pop_front();
  SaveScreenshot(window, step.window);
  if (step.act) step.act(window);
}

void Click(QWidget* window, const QString& button) {
  auto* target = Child<QAbstractButton>(window, button);
  ASSERT_NE(target, nullptr) << "no button " << button.toStdString() << " in " << window->objectName().toStdString();
  ASSERT_TRUE(target->isEnabled()) << button.toStdString();
  QMetaObject::invokeMethod(target, &QAbstractButton::click, Qt::QueuedConnection);
}

void Type(QWidget* window, const QString& field, const QString& text) {
  auto* target = Child<QLineEdit>(window, field);
  ASSERT_NE(target, nullptr) << "no field " << field.toStdString();
  target->setText(text);
}

Step Press(const QString& window, const QString& button) {
  return {window, [button](QWidget* w) { Click(w, button); }};
}

}  // namespace wddesk::windows::test
