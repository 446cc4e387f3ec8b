// The windows of a run: the Action Log (10001, modeless, with Save... 10002
// and Print) and the Home Location question (10003).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "runner.h"

class QListWidget;
class QPushButton;

namespace wdobjed::windows {

class ActionLogWindow : public QDialog, public ActionLogView {
  Q_OBJECT

 public:
  explicit ActionLogWindow(QWidget* owner);
  void AppendItem(std::string_view text) override;
  void EnableCommands(bool enabled) override;
  std::vector<std::string> Items() const;

 private:
  void SaveItems();
  void PrintItems();

  QListWidget* list_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The editor's side of a list run: the Home Location dialog and the one
// Action Log window, which "Cancel" hides and the next run makes anew.
class EditorRunWindows : public RunWindows {
 public:
  explicit EditorRunWindows(QWidget* owner) : owner_(owner) {}
  ~EditorRunWindows() override;
  HomeAnswer AskHomeLocation(std::string& home) override;
  ActionLogView& ShowActionLog() override;
  ActionLogWindow* Log() const { return log_; }

 private:
  QWidget* owner_;
  ActionLogWindow* log_ = nullptr;
};

}  // namespace wdobjed::windows
