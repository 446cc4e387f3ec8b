/*
 * Wraps the Presentation Manager calls the windows share and keeps the state of the one help
 * instance. That state is a handle and a failure flag: CreateHelp sets them, AttachHelp chooses by
 * them between associating, creating and doing nothing, and DestroyHelp resets both. The other
 * help functions do nothing to the help manager while the handle is null, so callers need no check
 * of their own. Boxes and file dialogs convert between C++ strings and the C buffers the calls
 * take.
 */
#include "pm_calls.h"

#include <QDialog>

#include <vector>

#include "engine/progress.h"
#include "engine/strings.h"
#include "help_table.h"
#include "interaction.h"
#include "pm/session.h"
#include "pm/windows.h"
#include "window_texts.h"

namespace wddesk::windows {

using namespace os2::pm;

// --- The session -------------------------------------------------------------------

BOOL OpenWindowSession() {
  // The qualification is needed: the bare name would find this function itself, which takes no
  // arguments. The end handler is set only once a session exists.
  if (!os2::pm::OpenWindowSession("wddesk", "runs with /NOPROMPT need none")) return FALSE;
  // Runs on the main thread; the progress window waits for the operation's
  // end and then closes by itself.
  SetEndHandler([] { RequestStop(); });
  return TRUE;
}

// Reduces every result to two values, so closing a dialog in some way other than OK counts as
// Cancel.
ULONG RunDialog(QDialog& dialog) { return RunModalDialog(dialog) == DID_OK ? DID_OK : DID_CANCEL; }

// --- Boxes and alarms ------------------------------------------------------------------

ULONG MessageBoxFor(QWidget* owner, std::optional<std::string_view> caption, std::string_view text, ULONG id,
                    ULONG style) {
  // Both texts are copied into strings because a string_view need not end in a zero, which the C
  // call requires. A caption that is present but empty is passed on as an empty title; a null
  // title goes out only for a fixed box without a caption.
  std::string title;
  if (caption)
    title = *caption;
  else if (style & MB_MOVEABLE)
    title = Local8(StringText(kStrProductTitle, 80));
  const std::string shown(text);
  return WinMessageBox(HWND_DESKTOP, WinHandleOf(owner), shown.c_str(),
                       caption || (style & MB_MOVEABLE) ? title.c_str() : nullptr, id, style);
}

void Alarm(LONG kind) { WinAlarm(HWND_DESKTOP, static_cast<ULONG>(kind)); }

// --- The standard file dialog ------------------------------------------------------------

BOOL ChooseFile(QWidget* owner, FileDialogRequest& request) {
  FILEDLG dialog;
  dialog.fl = FDS_CENTER | FDS_OPEN_DIALOG | (request.help ? FDS_HELPBUTTON : 0);
  dialog.pszTitle = request.title.empty() ? nullptr : request.title.c_str();
  dialog.pszOKButton = request.okText.empty() ? nullptr : request.okText.c_str();
  // Copies at most one byte less than the buffer holds, leaving room for the terminating zero; a
  // longer starting name is cut. The request itself changes only after OK, so a cancelled dialog
  // leaves the caller's name as it was.
  request.fullFile.copy(dialog.szFullFile, sizeof dialog.szFullFile - 1);
  if (!WinFileDlg(HWND_DESKTOP, WinHandleOf(owner), &dialog) || dialog.lReturn != DID_OK) return FALSE;
  request.fullFile = dialog.szFullFile;
  return TRUE;
}

// --- Help --------------------------------------------------------------------------------

namespace {

HWND helpInstance = NULLHANDLE;
// Box 201 was shown: the dialogs after it run without help instead of
// telling it again, each one.
bool helpFailed = false;

// The help table in the layout the help manager takes: subtables of
// (control, panel) words after the item size, ended by a 0 control.
struct HelpTableData {
  std::vector<std::vector<HELPSUBTABLE>> subtables;
  std::vector<HELPTABLE> table;
};

// Built once on first use and kept for the rest of the run, because the table handed to the help
// manager points into these vectors.
const HelpTableData& HelpTable8000() {
  static const HelpTableData data = [] {
    HelpTableData d;
    for (const HelpTableEntry& window : WddeskHelpTable()) {
      // The braces make a vector of one element holding the item size. A window with the items (1,
      // 10) and (2, 20) becomes: item size, 1, 10, 2, 20, 0.
      std::vector<HELPSUBTABLE> words{HELPSUBITEMSIZE};
      for (const HelpSubtableEntry& item : window.subtable) {
        words.push_back(static_cast<USHORT>(item.controlId));
        words.push_back(static_cast<USHORT>(item.panel));
      }
      words.push_back(0);
      d.subtables.push_back(std::move(words));
    }
    // A second pass over the same entries in the same order, so i pairs each window with its
    // subtable. The pointers taken here stay valid when d is returned, since moving a vector keeps
    // its heap block.
    size_t i = 0;
    for (const HelpTableEntry& window : WddeskHelpTable())
      d.table.push_back({static_cast<USHORT>(window.windowId), d.subtables[i++].data(),
                         static_cast<USHORT>(window.extendedPanel)});
    // The value-initialized entry, all zero, marks the end of the table.
    d.table.push_back({});
    return d;
  }();
  return data;
}

void HelpFailed(QWidget* owner) {
  helpFailed = true;
  MessageBoxFor(owner, std::nullopt, Local8(StringText(kStrHelpNotAvailable)), kStrHelpNotAvailable,
                MB_OK | MB_ERROR | MB_MOVEABLE);
}

}  // namespace

void CreateHelp(QWidget* owner) {
  if (helpInstance) {
    AssociateHelp(owner);
    return;
  }
  const std::string title = Local8(StringText(kStrHelpTitle, 128));
  const std::string library = Local8(StringText(kStrHelpLibrary, 128));
  if (title.empty() || library.empty()) {
    Alarm(WA_ERROR);
    return;
  }
  HELPINIT init;
  init.phtHelpTable = HelpTable8000().table.data();
  init.pszHelpWindowTitle = title.c_str();
  init.fShowPanelId = CMIC_SHOW_PANEL_ID;
  init.pszHelpLibraryName = library.c_str();
  helpInstance = WinCreateHelpInstance(0, &init);
  // A handle that comes with an error code is destroyed and cleared as well, so a non-null
  // helpInstance means creation succeeded. The other functions rely on that.
  if (!helpInstance || init.ulReturnCode != 0) {
    if (helpInstance) WinDestroyHelpInstance(helpInstance);
    helpInstance = NULLHANDLE;
    Alarm(WA_ERROR);
    HelpFailed(owner);
    return;
  }
  // A failed association keeps the instance. Later dialogs still try to associate with it, because
  // AttachHelp looks at the handle before the failure flag.
  if (owner && !AssociateHelp(owner)) {
    Alarm(WA_ERROR);
    HelpFailed(owner);
  }
}

HWND HelpInstance() { return helpInstance; }

void DestroyHelp() {
  if (helpInstance) WinDestroyHelpInstance(helpInstance);
  helpInstance = NULLHANDLE;
  // Clearing the flag lets a later AttachHelp try to create an instance again.
  helpFailed = false;
}

BOOL AssociateHelp(QWidget* window) {
  return helpInstance && WinAssociateHelpInstance(helpInstance, WinHandleOf(window));
}

void AttachHelp(QWidget* dialog) {
  if (helpInstance)
    AssociateHelp(dialog);
  else if (!helpFailed)
    CreateHelp(dialog);
}

void DissociateHelp(QWidget* window) {
  if (helpInstance) WinAssociateHelpInstance(NULLHANDLE, WinHandleOf(window));
}

void SetActiveHelpWindow(QWidget* window) {
  if (helpInstance) WinSendMsg(helpInstance, HM_SET_ACTIVE_WINDOW, MPFROMLONG(WinHandleOf(window)), MPVOID);
}

BOOL ShowHelp(HelpRequest request) {
  // Having no instance counts as success, so callers do not report a failed panel when help is
  // simply absent.
  if (!helpInstance) return TRUE;
  ULONG message = HM_DISPLAY_HELP;
  switch (request) {
    case HelpRequest::Index: message = HM_HELP_INDEX; break;
    case HelpRequest::Contents: message = HM_HELP_CONTENTS; break;
    case HelpRequest::General: message = HM_EXT_HELP; break;
    case HelpRequest::Keys: message = HM_KEYS_HELP; break;
    case HelpRequest::UsingHelp: message = HM_DISPLAY_HELP; break;
  }
  // The help manager answers 0 when it has shown the help. For UsingHelp the message goes out with
  // no panel named, which brings up the help about using help.
  return WinSendMsg(helpInstance, message, MPVOID, MPFROMSHORT(HM_RESOURCEID)) == 0;
}

}  // namespace wddesk::windows
