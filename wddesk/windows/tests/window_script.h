// Driving modal windows from a test: a script of steps, each waiting for a
// top-level window of a given object name (and, if given, a condition on
// it), then acting on it. Steps are taken in order by a timer that also runs
// inside the windows' own modal loops; clicks are queued, so no step blocks
// the next one. A step that does not come within the time limit fails the
// test and every open dialog is closed, so the test ends instead of hanging.
// Each window is saved once as <object name>.png in the screenshot folder.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <set>
#include <string>

namespace wddesk::windows::test {

struct Step {
  QString window;
  std::function<void(QWidget*)> act;
  std::function<bool(QWidget*)> ready = {};
};

QWidget* FindTopLevel(const QString& name);
void SaveScreenshot(QWidget* window, const QString& name);

class WindowScript {
 public:
  explicit WindowScript(std::deque<Step> steps, int timeLimitMs = 30000);
  ~WindowScript();
  bool Done() const { return steps_.empty(); }
  // Lets the script run until it is done (or its time is up).
  void Finish();

 private:
  void Poll();

  std::deque<Step> steps_;
  QTimer timer_;
  QElapsedTimer clock_;
  int timeLimitMs_;
};

// Actions.
void Click(QWidget* window, const QString& button);
void Type(QWidget* window, const QString& field, const QString& text);
template <typename T>
T* Child(QWidget* window, const QString& name) {
  return window ? window->findChild<T*>(name) : nullptr;
}
// A step that presses one button of a window.
Step Press(const QString& window, const QString& button);

}  // namespace wddesk::windows::test
