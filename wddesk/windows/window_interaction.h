// The Interaction of runs that show windows (interactive and command-line
// runs): real boxes, the progress window, the dialogs and the main window.
// Made only when such a run starts; it opens the window session first.
#pragma once

#include <memory>

#include "interaction.h"

class QWidget;

namespace wddesk::windows {

class MainWindow;
class ProgressWindow;

class WindowInteraction final : public Interaction {
 public:
  WindowInteraction();
  ~WindowInteraction() override;

  ULONG MessageBox(std::optional<std::string_view> caption, std::string_view text, ULONG id, ULONG helpId,
                   ULONG style) override;
  void Alarm(LONG kind) override;
  ProgressQueue* OpenProgressWindow() override;
  void RunProgressWindow(ProgressQueue& window) override;
  void DestroyProgressWindow() override;
  BOOL RunResetDialog(RunState& state) override;
  BOOL RunCreateDialog(RunState& state) override;
  std::optional<std::string> AskWorkplaceName(std::string_view defaultName) override;
  void ShowProductInformation(std::string_view versionLine) override;
  std::optional<ArchiveListEntry> SelectedArchiveEntry() override;
  std::optional<std::string> SelectedOnlineWorkplace() override;
  void RefreshOnlineList() override;
  BOOL RunMainWindow(HAB hab) override;

  // The main window shown, with the help instance (what RunMainWindow
  // does before it runs the message loop).
  MainWindow& OpenMainWindow(HAB hab);
  void CloseMainWindow();
  MainWindow* Main() const { return main_.get(); }

 private:
  QWidget* Owner() const;

  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<ProgressWindow> progress_;
};

// The executable's window factory: opens the window session; none, after
// saying so, when there is no display.
std::unique_ptr<Interaction> MakeWindows(HAB hab);

}  // namespace wddesk::windows
