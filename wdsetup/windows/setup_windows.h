// WDSETUP's two windows: the options dialog (8500) and the progress window
// (1600), and its start-up logo (the suite's product information, 1100).
// Each control keeps its id as its object name.
//
// The procedure's thread never touches a widget: its progress messages are
// posted to the progress window's thread (the text, which the window then
// owns, and the percentage), and so are finished and stopped. Until one of
// those two arrives "Exit" stays disabled and closing only beeps.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "install_suite.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace wdsetup::windows {

// The logo before the first window, for as long as the system's logo
// setting says (LogoDisplayTime; until OK when it is not set).
void ShowSetupLogo();

class ProgressWindow final : public QDialog {
 public:
  ProgressWindow();
  // What the procedure reports to: posts into this window.
  ProgressSink Sink();

  void AddMessage(const std::string& text, ULONG percent);
  void Finish();
  void Stop();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Esc: as closing

 private:
  QPlainTextEdit* log_;
  QSlider* slider_;
  QPushButton* exit_;
};

// Starts the procedure on its worker thread; the window owns nothing of it.
using StartProcedure = std::function<void(SetupRun& run)>;

class OptionsDialog final : public QDialog {
 public:
  OptionsDialog(SetupRun& run, StartProcedure start);

 private:
  void Install();
  QCheckBox* AddOption(const char* id, const char* text, bool& option);

  SetupRun& run_;
  StartProcedure start_;
  QLineEdit* source_;
  QLineEdit* target_;
};

}  // namespace wdsetup::windows
