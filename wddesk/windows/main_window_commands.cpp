// The main window's commands that are not operations of their own: delete,
// rename, switch icon, archive location, log file, response files, help.
#include <QApplication>

#include "engine/response_file.h"
#include "engine/strings.h"
#include "main_window.h"
#include "pm_calls.h"
#include "run_state.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "settings_dialogs.h"
#include "starters.h"
#include "switch_icon.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

// Every error box in these commands is built with this style. MB_MOVEABLE matters beyond dragging:
// MessageBoxFor gives a movable box without a caption the product title.
constexpr ULONG kErrorOkMoveable = MB_OK | MB_ERROR | MB_MOVEABLE;

// A text of the string table, or the literal the program falls back on.
std::string TextOr(ULONG id, const char* fallback) {
  const QString text = StringText(id, 128);
  return text.isEmpty() ? fallback : Local8(text);
}

// The last response file, else "*.RSP", as the file dialog's start.
std::string ResponseFileStart() {
  const std::optional<std::string>& last = TheWorkplaceSettings().ResponseFile();
  return last && !last->empty() ? *last : "*.RSP";
}

}  // namespace

// Removes one thing per call. The archive list is asked first, so with a selection in both lists
// the archive set goes and the on-line workplace stays. The starters get no entry passed in, and
// only the list concerned is refilled afterwards. With nothing selected there is just the alarm,
// no box.
void MainWindow::DeleteSelection() {
  if (SelectedArchiveEntry()) {
    StartRemoveArchiveSet(hab_, ui_);
    FillArchiveList();
    return;
  }
  if (SelectedOnlineWorkplace()) {
    StartDeleteWorkplace(hab_, ui_);
    FillOnlineList();
    return;
  }
  Alarm(WA_ERROR);
}

void MainWindow::Rename() {
  const std::optional<std::string> selected = SelectedOnlineWorkplace();
  if (!selected) {
    ShowMessage(ui_, std::nullopt, std::nullopt, kStrSelectOnlineWorkplace, 0, kErrorOkMoveable, WA_ERROR);
    return;
  }
  // The shared run state carries the name, cut to kWorkplaceNameSize, while the dialog is up. It
  // is cleared again below whether the user confirmed or cancelled.
  RunState& state = TheRunState();
  state.workplaceName = selected->substr(0, kWorkplaceNameSize);
  // Looked up under the full list key, not the cut name, and before the dialog opens. An entry
  // that could not be read leaves value empty, and then nothing is deleted below.
  const std::optional<OnlineWorkplace> value = QueryOnlineWorkplace(*selected);
  const std::optional<std::string> name = RunWorkplaceNameDialog(this, NameDialogUse::Rename, state.workplaceName);
  if (name && value) {
    // Delete comes before write so that confirming the unchanged name keeps the entry: the other
    // way round, the record just written would be the one deleted.
    DeleteOnlineWorkplace(*selected);
    WriteOnlineWorkplace(*name, *value);
  }
  state.workplaceName.clear();
  if (name) FillOnlineList();
}

void MainWindow::CreateSwitchIcon() {
  const std::optional<std::string> selected = SelectedOnlineWorkplace();
  if (!selected) {
    ShowMessage(ui_, std::nullopt, std::nullopt, kStrSelectOnlineWorkplace, 0, kErrorOkMoveable, WA_ERROR);
    return;
  }
  // Any answer other than Yes ends the command before the workplace is read or an object is made.
  if (ShowMessage(ui_, std::nullopt, std::nullopt, kStrConfirmSwitchIcon, 0,
                  MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, WA_NOTE) != MBID_YES)
    return;
  // Read under the list's own key; the title is the name as the dialogs hold it.
  const std::optional<OnlineWorkplace> workplace = QueryOnlineWorkplace(*selected);
  const std::string title = selected->substr(0, kWorkplaceNameSize);
  // An entry that cannot be read and an object that cannot be created end in the same message.
  if (!workplace || !CreateSwitchIconObject(title, *workplace))
    ShowMessage(ui_, std::nullopt, std::nullopt, kStrObjectCreationFailed, 0, kErrorOkMoveable, WA_ERROR);
}

void MainWindow::ChooseArchiveLocation() {
  DirectoryRequest request{Local8(StringText(kStrSelectArchiveLocation)), StoredText(ReadArchiveLocation)};
  if (RunDirectoryDialog(this, request) != kDialogOk) return;
  SetField(7502, request.fullFile);
  // The new location has to be stored before the list is refilled, because the list shows the
  // archive sets of the stored location. Cancelling the dialog reaches neither step.
  WriteArchiveLocation(request.fullFile);
  FillArchiveList();
}

void MainWindow::ChooseLogFile() {
  const std::string current = StoredText(ReadLogFileSpec);
  // The empty second text leaves the file dialog its own OK button. Without a stored log file the
  // dialog starts with the pattern "*.LOG".
  FileDialogRequest request{TextOr(kStrLogFileTitle, "Log file name"), "", current.empty() ? "*.LOG" : current};
  if (!ChooseFile(this, request)) return;
  SetField(7510, request.fullFile);
  WriteLogFileSpec(request.fullFile);
}

void MainWindow::DisableLog() {
  WriteLogFileSpec(std::nullopt);
  SetField(7510, "");
}

void MainWindow::ReadResponse() {
  FileDialogRequest request{TextOr(kStrResponseFileTitle, "Response File"), TextOr(kStrReadFileButton, "Read File"),
                            ResponseFileStart()};
  if (!ChooseFile(this, request)) return;
  WorkplaceSettings& settings = TheWorkplaceSettings();
  LoadSettings(settings);
  // ReadResponseFile gets no file name of its own, so the choice is put into the settings before
  // it runs. SaveSettings follows the reading, and Refresh comes last so that the window shows the
  // state after both.
  settings.SetResponseFile(request.fullFile);
  ReadResponseFile(hab_, std::nullopt);
  SaveSettings(settings);
  Refresh();
}

void MainWindow::WriteResponse() {
  FileDialogRequest request{TextOr(kStrResponseFileTitle, "Response File"), TextOr(kStrWriteFileButton, "Write File"),
                            ResponseFileStart()};
  if (!ChooseFile(this, request)) return;
  WorkplaceSettings& settings = TheWorkplaceSettings();
  settings.SetResponseFile(request.fullFile);
  LoadSettings(settings);
  WriteResponseFile(hab_, request.fullFile);
}

void MainWindow::Help(ULONG id) {
  // Product information needs no help instance, so it is handled before the instance is checked.
  if (id == 7514) {
    common::ShowProductInformation(this, WddeskProductText(TheRunState().versionLine), common::ProductForm::Menu);
    return;
  }
  HelpRequest request;
  switch (id) {
    case 111: request = HelpRequest::Index; break;
    case 115: request = HelpRequest::Contents; break;
    case 7507: request = HelpRequest::General; break;
    case 113: request = HelpRequest::Keys; break;
    case 114: request = HelpRequest::UsingHelp; break;
    default: return;
  }
  // Without an instance the command ends silently; the box below is for an instance that exists
  // but could not show the panel.
  if (!HelpInstance()) return;
  if (!ShowHelp(request))
    ShowMessage(ui_, std::nullopt, std::nullopt, kStrHelpPanelFailed, 0, MB_OK | MB_ERROR, WA_ERROR);
}

}  // namespace wddesk::windows
