// Everything of a run that would need a window, behind one small interface:
// message boxes, the progress window, the dialogs the starters open, the
// product information box and the main window. The starters and the entry
// talk only to an Interaction; the window layer will supply the real one.
//
// Two implementations live here:
//  - UnattendedInteraction (/NOPROMPT with an operation): opens nothing and
//    needs no display. Every box counts as answered Yes (or OK) and its
//    text goes to the log as a progress line; alarms are silent.
//  - WindowlessInteraction (every other run, until the windows exist): each
//    call says on stderr that windows are not built yet and answers as if
//    the user had cancelled, so nothing runs without the user's consent.
//    The entry then ends with code 1 rather than pretend a normal end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"
#include "pm/pmwin.h"

namespace wddesk {

class ProgressQueue;
struct RunState;

// Message box styles and results (MB_*, MBID_*) and alarm kinds (WA_*) are
// Presentation Manager's (pm/pmwin.h). ShowMessage's alarm kind is one of
// WA_WARNING, WA_NOTE, WA_ERROR, or kNoAlarm for none.
inline constexpr LONG kNoAlarm = -1;

// One line of the main window's archive list.
struct ArchiveListEntry {
  std::string text;             // its "Created" line
  std::string controlFileName;  // bare name; empty when the line has none
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // One message box; its result is the button pressed.
  virtual ULONG MessageBox(std::optional<std::string_view> caption, std::string_view text, ULONG style) = 0;
  virtual void Alarm(LONG kind) = 0;

  // The progress window: opened before the worker starts (none: no window),
  // run modally until the user dismisses it, which is possible only after
  // the worker posted WM_PROGRESS_DONE; then destroyed.
  virtual ProgressQueue* OpenProgressWindow() = 0;
  virtual void RunProgressWindow(ProgressQueue& window) = 0;
  virtual void DestroyProgressWindow() = 0;

  // Dialogs. The reset and create dialogs show and edit the pending values
  // of the run state; TRUE for Reset / Create. The name dialog answers the
  // typed name, none on Cancel.
  virtual BOOL RunResetDialog(RunState& state) = 0;
  virtual BOOL RunCreateDialog(RunState& state) = 0;
  virtual std::optional<std::string> AskWorkplaceName(std::string_view defaultName) = 0;
  virtual void ShowProductInformation(std::string_view versionLine) = 0;

  // The main window's selections, none when nothing is selected (or there
  // is no main window).
  virtual std::optional<ArchiveListEntry> SelectedArchiveEntry() = 0;
  virtual std::optional<std::string> SelectedOnlineWorkplace() = 0;
  virtual void RefreshOnlineList() = 0;

  // Creates the main window and runs the message loop until it is closed;
  // FALSE when it could not be created.
  virtual BOOL RunMainWindow(HAB hab) = 0;
};

class UnattendedInteraction final : public Interaction {
 public:
  explicit UnattendedInteraction(HAB hab) : hab_(hab) {}
  ULONG MessageBox(std::optional<std::string_view> caption, std::string_view text, ULONG style) override;
  void Alarm(LONG) override {}
  ProgressQueue* OpenProgressWindow() override { return nullptr; }
  void RunProgressWindow(ProgressQueue&) override {}
  void DestroyProgressWindow() override {}
  BOOL RunResetDialog(RunState&) override { return TRUE; }
  BOOL RunCreateDialog(RunState&) override { return TRUE; }
  std::optional<std::string> AskWorkplaceName(std::string_view defaultName) override {
    return std::string(defaultName);
  }
  void ShowProductInformation(std::string_view) override {}
  std::optional<ArchiveListEntry> SelectedArchiveEntry() override { return std::nullopt; }
  std::optional<std::string> SelectedOnlineWorkplace() override { return std::nullopt; }
  void RefreshOnlineList() override {}
  BOOL RunMainWindow(HAB) override { return FALSE; }

 private:
  HAB hab_;
};

class WindowlessInteraction final : public Interaction {
 public:
  ULONG MessageBox(std::optional<std::string_view> caption, std::string_view text, ULONG style) override;
  void Alarm(LONG) override {}
  ProgressQueue* OpenProgressWindow() override;
  void RunProgressWindow(ProgressQueue& window) override;
  void DestroyProgressWindow() override {}
  BOOL RunResetDialog(RunState& state) override;
  BOOL RunCreateDialog(RunState& state) override;
  std::optional<std::string> AskWorkplaceName(std::string_view defaultName) override;
  void ShowProductInformation(std::string_view versionLine) override;
  std::optional<ArchiveListEntry> SelectedArchiveEntry() override { return std::nullopt; }
  std::optional<std::string> SelectedOnlineWorkplace() override { return std::nullopt; }
  void RefreshOnlineList() override {}
  BOOL RunMainWindow(HAB hab) override;

  // Whether the run needed a window it could not have.
  BOOL NeededWindows() const { return neededWindows_; }

 private:
  void NotBuilt(std::string_view what, std::string_view detail = {});
  BOOL neededWindows_ = FALSE;
};

// WDDESK's one message-box routine. With no text, the text of `stringId`
// (at most 255 characters) is shown; an unknown id sounds the error alarm
// and answers MBID_ERROR without a box. An alarm kind other than kNoAlarm
// sounds first. A box with a caption is always movable.
ULONG ShowMessage(Interaction& ui, std::optional<std::string_view> caption, std::optional<std::string_view> text,
                  ULONG stringId, ULONG helpId, ULONG style, LONG alarm);

}  // namespace wddesk
