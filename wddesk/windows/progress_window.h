// The progress window "Wendaro Progress Log" (dialog 7700): when the
// operation started, the seconds since, the log pane 7701 with every line
// the operation reported, OK (2) once the operation is over, Stop (7706)
// and Help (7705).
//
// The worker posts into the window's ProgressQueue and never waits; the
// queue's wakeup posts one event to the window (only when none is pending
// already), and the window drains the queue on the main thread. So the
// worker touches no QObject, and a busy window still takes the lines in
// order.
#pragma once

#include <QDialog>

#include <atomic>

#include "engine/progress.h"

class QBasicTimer;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace wddesk::windows {

class ProgressWindow final : public QDialog {
 public:
  explicit ProgressWindow(QWidget* owner);
  ~ProgressWindow() override;

  ProgressQueue& Queue() { return queue_; }
  // Whether the operation has said it is over (OK enabled).
  bool OperationOver() const;

 protected:
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Esc: as Close

 private:
  void Drain();
  void ShowElapsed();
  void Finish();
  void PressOk();

  ProgressQueue queue_;
  std::atomic<bool> wakeupPending_{false};
  long long startedAt_ = 0;
  int timerId_ = 0;
  QLabel* started_;
  QLabel* elapsed_;
  QPlainTextEdit* pane_;
  QPushButton* ok_;
};

}  // namespace wddesk::windows
