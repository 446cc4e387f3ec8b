#include "pm_interaction.h"

#include <cstring>

#include "pm/pmwin.h"
#include "pm/session.h"

namespace wdobjcls {
namespace {

ULONG StyleOf(const Message& message) {
  ULONG style = MB_MOVEABLE;
  switch (message.buttons) {
    case Buttons::Ok: style |= MB_OK; break;
    case Buttons::Cancel: style |= MB_CANCEL; break;
    case Buttons::YesNo: style |= MB_YESNO; break;
    case Buttons::YesNoCancel: style |= MB_YESNOCANCEL; break;
  }
  switch (message.icon) {
    case BoxIcon::Information: style |= MB_INFORMATION; break;
    case BoxIcon::Question: style |= MB_QUERY; break;
    case BoxIcon::Warning: style |= MB_WARNING; break;
    case BoxIcon::Error: style |= MB_ERROR; break;
  }
  if (message.defaultSecond) style |= MB_DEFBUTTON2;
  if (message.systemModal) style |= MB_SYSTEMMODAL;
  return style;
}

// The Save As dialog's Help button does nothing.
MRESULT SwallowHelp(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_HELP) return 0;
  return WinDefFileDlgProc(window, message, mp1, mp2);
}

ConsoleInteraction& Console() {
  static ConsoleInteraction console;
  return console;
}

}  // namespace

ULONG PmInteraction::ShowMessage(const Message& message) {
  if (!os2::pm::WindowSessionOpen()) return Console().ShowMessage(message);
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, message.text.c_str(), message.caption.c_str(), message.id,
                       StyleOf(message));
}

std::optional<std::string> PmInteraction::ChooseSaveFile(const SaveDialog& dialog) {
  if (!os2::pm::WindowSessionOpen()) return Console().ChooseSaveFile(dialog);
  FILEDLG file;
  file.fl = FDS_SAVEAS_DIALOG | FDS_CENTER | FDS_HELPBUTTON | FDS_ENABLEFILELB;
  file.pszTitle = dialog.title.c_str();
  file.pszOKButton = dialog.okButton.c_str();
  file.pfnDlgProc = &SwallowHelp;
  std::strncpy(file.szFullFile, dialog.initialName.c_str(), CCHMAXPATH - 1);
  if (!WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &file) || file.lReturn != DID_OK) return std::nullopt;
  return std::string(file.szFullFile);
}

void UseWindowsWhenOpen() {
  static PmInteraction windows;
  SetInteraction(&windows);
}

}  // namespace wdobjcls
