/*
 * Shows the output of an operation that runs on a worker thread. The worker puts messages into the
 * queue, whose wakeup posts a window message; the handler then drains the queue on the window's
 * own thread, where the text pane may be touched. The done message travels through the same queue
 * and enables OK, and that enabled state is also the record that the operation is over. Until then
 * attempts to close the window only sound the alarm, while Stop merely asks the operation to end.
 */
#include "progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <chrono>

#include "common/national_formats.h"
#include "dos/dos.h"
#include "interaction.h"
#include "pm/session.h"
#include "pm/windows.h"
#include "pm_calls.h"
#include "window_helpers.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

// What the queue's wakeup posts: "lines are waiting".
constexpr ULONG kLinesWaiting = WM_USER + 100;

long long WallSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

QString StartedText() {
  DATETIME now{};
  DosGetDateTime(&now);
  return FromLocal8(common::FormatDate(now) + "  " + common::FormatTime(now));
}

QPushButton* Button(QWidget* parent, const char* text, ULONG id) {
  auto* button = new QPushButton(MenuText(text), parent);
  button->setObjectName(IdName(id));
  return button;
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* owner) : QDialog(owner) {
  setObjectName("7700");
  setModal(true);
  setWindowTitle("Wendaro Progress Log");
  startedAt_ = WallSeconds();

  auto* clock = new QGridLayout;
  clock->addWidget(new QLabel("Started:", this), 0, 0);
  started_ = new QLabel(StartedText(), this);
  started_->setObjectName("7703");
  clock->addWidget(started_, 0, 1);
  clock->addWidget(new QLabel("Elapsed:", this), 1, 0);
  elapsed_ = new QLabel("0 Seconds", this);
  elapsed_->setObjectName("7704");
  clock->addWidget(elapsed_, 1, 1);
  clock->setColumnStretch(1, 1);

  pane_ = new QPlainTextEdit(this);
  pane_->setObjectName("7701");
  pane_->setReadOnly(true);
  pane_->setTabChangesFocus(true);
  pane_->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane_->setMinimumSize(480, 240);

  ok_ = Button(this, "Ok", 2);
  ok_->setDefault(true);
  ok_->setEnabled(false);
  QPushButton* stop = Button(this, "Stop", 7706);
  QPushButton* help = Button(this, "~Help", 7705);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(stop);
  buttons->addWidget(help);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(clock);
  layout->addWidget(pane_, 1);
  layout->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, [this] { PressOk(); });
  connect(stop, &QPushButton::clicked, this, [] { RequestStop(); });
  os2::pm::MakeHelpButton(help);

  // The wakeup runs on the worker: one posted message stands for every
  // line queued until the window drains them.
  const HWND window = os2::pm::WinSetMessageHandler(this, [this](ULONG message, MPARAM, MPARAM) -> MRESULT {
    if (message != kLinesWaiting) return 0;
    // The flag is cleared before draining. A line queued during Drain then posts a new message;
    // cleared afterwards, a line arriving just after TakeAll could wait unseen with no message on
    // its way.
    wakeupPending_ = false;
    Drain();
    return 0;
  });
  queue_.SetWakeup([this, window] {
    // exchange returns the previous value, so of three lines queued in a row the first posts and
    // the next two find the flag already set.
    if (!wakeupPending_.exchange(true)) WinPostMsg(window, kLinesWaiting, MPVOID, MPVOID);
  });

  timerId_ = startTimer(1000);
  AttachHelp(this);
  adjustSize();
  TrimSystemMenu(this);
  CentreWindow(this);
}

ProgressWindow::~ProgressWindow() {
  // The wakeup captures this window, so it is removed before the members it uses are destroyed.
  queue_.SetWakeup(nullptr);
  DissociateHelp(this);
}

bool ProgressWindow::OperationOver() const { return ok_->isEnabled(); }

void ProgressWindow::Drain() {
  for (ProgressMessage& message : queue_.TakeAll()) {
    if (message.message == WM_PROGRESS_DONE) {
      Finish();
      // Goes on with the batch, so text queued behind the done message still reaches the pane.
      continue;
    }
    // Works on a copy of the cursor moved to the end, so text the user has selected is not
    // overwritten. insertText adds no line break; breaks must be part of the message. Setting the
    // cursor back scrolls to the newest text.
    QTextCursor cursor = pane_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(FromLocal8(message.text));
    pane_->setTextCursor(cursor);
  }
}

void ProgressWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timerId_) return QDialog::timerEvent(event);
  ShowElapsed();
}

void ProgressWindow::ShowElapsed() {
  const long long seconds = WallSeconds() - startedAt_;
  // The wall clock can be set back during a run: started at 1000 and now 940 gives -60, which is
  // shown as 0.
  elapsed_->setText(QString("%1 Seconds").arg(seconds < 0 ? 0 : seconds));
}

void ProgressWindow::Finish() {
  ok_->setEnabled(true);
  // Shows the time once more before the timer stops, so the final figure is not up to a second
  // old.
  ShowElapsed();
  if (timerId_) killTimer(timerId_);
  timerId_ = 0;
  // Told to end while the operation ran: it is over now, so close as OK.
  if (os2::pm::EndRequested()) PressOk();
}

// Reached from the button, from Finish and from reject, so the timer may be stopped already; the
// zero id guards against killing it twice. The stop request is cleared so that it does not outlast
// this run.
void ProgressWindow::PressOk() {
  if (timerId_) killTimer(timerId_);
  timerId_ = 0;
  ClearStopRequest();
  accept();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  // The event is refused and the decision left to reject, which hides the window through accept if
  // the operation is over.
  event->ignore();
  reject();
}

// Escape arrives here too, as QDialog turns it into reject. Once the operation is over, dismissing
// the window counts as OK, so the dialog ends as accepted.
void ProgressWindow::reject() {
  if (OperationOver()) {
    PressOk();
    return;
  }
  Alarm(WA_ERROR);
}

}  // namespace wddesk::windows
