#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTextCursor>
#include <QVBoxLayout>

#include "dos/dos.h"
#include "setup_messages.h"
#include "setup_windows.h"
#include "window_helpers.h"

namespace wdsetup::windows {
namespace {

constexpr ULONG kSliderEnd = 99;

QLabel* Label(const char* text, const char* id = nullptr) {
  auto* label = new QLabel(QString::fromLatin1(text));
  if (id) label->setObjectName(id);
  return label;
}

// The scale under the slider: "10%" at 9, "50%" at 49, "90%" at 89.
QWidget* SliderScale() {
  auto* scale = new QWidget;
  auto* row = new QGridLayout(scale);
  row->setContentsMargins(0, 0, 0, 0);
  for (int column = 0; column < 100; ++column) row->setColumnStretch(column, 1);
  row->addWidget(Label("10%"), 0, 7, 1, 5, Qt::AlignHCenter);
  row->addWidget(Label("50%"), 0, 47, 1, 5, Qt::AlignHCenter);
  row->addWidget(Label("90%"), 0, 87, 1, 5, Qt::AlignHCenter);
  return scale;
}

}  // namespace

ProgressWindow::ProgressWindow() {
  setObjectName("1600");
  setWindowTitle("Wendaro");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label("System Setup"));
  // The version text over two lines: the number, then the date.
  layout->addWidget(Label(VersionNumberText().c_str(), "1602"));
  layout->addWidget(Label(kVersionDate, "1603"));
  layout->addWidget(Label("Progress Log:"));
  log_ = new QPlainTextEdit;
  log_->setObjectName("1605");
  log_->setReadOnly(true);
  log_->setMinimumSize(480, 200);
  layout->addWidget(log_);
  layout->addWidget(Label("Percent Complete"));
  // Detents at 0 and at 9, 19, ..., 99.
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setObjectName("1604");
  slider_->setRange(0, kSliderEnd);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(10);
  slider_->setEnabled(false);
  layout->addWidget(slider_);
  layout->addWidget(SliderScale());
  exit_ = new QPushButton("Exit");
  exit_->setObjectName("2");
  exit_->setEnabled(false);
  connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(exit_, 0, Qt::AlignHCenter);
  TrimSystemMenu(this);
  CentreWindow(this);
}

ProgressSink ProgressWindow::Sink() {
  QPointer<ProgressWindow> window(this);
  auto post = [window](std::function<void(ProgressWindow&)> call) {
    QMetaObject::invokeMethod(
        window.data(), [window, call] { if (window) call(*window); }, Qt::QueuedConnection);
  };
  return ProgressSink{
      [post](std::string text, ULONG percent) {
        post([text = std::move(text), percent](ProgressWindow& w) { w.AddMessage(text, percent); });
      },
      [post] { post([](ProgressWindow& w) { w.Finish(); }); },
      [post] { post([](ProgressWindow& w) { w.Stop(); }); },
  };
}

void ProgressWindow::AddMessage(const std::string& text, ULONG percent) {
  QTextCursor cursor = log_->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
  log_->setTextCursor(cursor);
  slider_->setValue(static_cast<int>(std::min<ULONG>(percent, kSliderEnd)));
}

void ProgressWindow::Finish() {
  slider_->setValue(kSliderEnd);
  exit_->setEnabled(true);
}

void ProgressWindow::Stop() { exit_->setEnabled(true); }

// The procedure cannot be interrupted: until it says it is over, closing
// only beeps.
void ProgressWindow::closeEvent(QCloseEvent* event) {
  if (exit_->isEnabled()) {
    QDialog::closeEvent(event);
    return;
  }
  DosBeep(2000, 128);
  event->ignore();
}

void ProgressWindow::reject() {
  if (exit_->isEnabled()) {
    QDialog::reject();
    return;
  }
  DosBeep(2000, 128);
}

}  // namespace wdsetup::windows
