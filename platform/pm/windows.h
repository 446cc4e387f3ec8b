// Windows of the Qt session as Presentation Manager sees them: handles
// (HWND) for QWidgets, posted messages, ids as object names, modal dialogs
// that respect the end of the run, help buttons, and texts with OS/2's
// mnemonics. Main thread only, except where a function says otherwise.
//
// Ids: every window and control keeps its OS/2 id as its object name in
// decimal ("7500", "7506"); WinWindowFromID and the help tables find them so.
// The layer's own windows have names no id can meet: the file dialog
// (kFileDialogName, its controls keep OS/2's ids) and the help window.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "pm/help_library.h"
#include "pm/pmwin.h"

class QAbstractButton;
class QDialog;

namespace os2::pm {

// WinFileDlg's dialog unless FILEDLG.usDlgId names it. Boxes are named
// after string ids, and OS/2's DID_FILE_DIALOG (256) is one of them.
inline constexpr char kFileDialogName[] = "filedlg";

// A window's handler of posted and sent messages. Its answer is what
// WinSendMsg returns (posted messages drop it).
using MessageHandler = std::function<MRESULT(ULONG message, MPARAM mp1, MPARAM mp2)>;

// The handle of a widget, made on first use and valid while it lives;
// NULLHANDLE for null.
HWND WinHandleOf(QWidget* widget);
// The widget of a handle, or null (unknown, gone, or a help instance).
QWidget* WidgetOf(HWND window);
// Receives the messages posted (WinPostMsg) or sent (WinSendMsg) to the
// widget's handle, which it answers. A second call replaces the handler.
// Posted messages still queued when the widget goes are dropped.
HWND WinSetMessageHandler(QWidget* widget, MessageHandler handler);

// The child (at any depth) of `parent` whose object name is `id`.
HWND WinWindowFromID(HWND parent, ULONG id);
// A window's id: its object name read as a decimal number, else 0.
ULONG WindowId(const QWidget* widget);

// Runs a dialog modally: DID_OK for accept(), DID_CANCEL for reject(), else
// the code given to done(). After the run was told to end (session.h) the
// dialog is not shown and DID_CANCEL comes back; while it is open, the end
// of the run rejects it.
ULONG RunModalDialog(QDialog& dialog);

// Makes a button a help button: it takes no focus, and a click asks the
// help instance of its window for help on the control that has the focus,
// as F1 does.
void MakeHelpButton(QAbstractButton* button);
// F1's lookup and display for `widget` (the focused control, or a window):
// its window's help table entry -> the control's panel, else the window's
// extended panel. FALSE when no help instance is associated or no panel
// could be shown (the instance's active window then got HM_ERROR).
BOOL RequestHelp(QWidget* widget);

// What the help window of an instance shows, for tests and for programs
// that want to know (the window is object-named "help"; its views are
// "contents", "index" and "panel", the last with the property "panel").
enum class HelpView { Hidden, Contents, Index, Panel, UsingHelp };
struct HelpWindowState {
  HelpView view = HelpView::Hidden;
  USHORT panel = 0;   // the panel shown (HelpView::Panel), else 0
  std::string title;  // the help window's title
};
HelpWindowState QueryHelpWindow(HWND helpInstance);

// A help instance for a library already read (several books joined into
// one, say): as WinCreateHelpInstance, with init's library name not used.
HWND CreateHelpInstanceFor(HelpLibrary library, PHELPINIT init);

// Centres a window on its screen, unchanged in size:
// ((screen - frame) / 2) with integer division; raises and shows it.
void CentreOnScreen(QWidget* window);

// A platform text for Qt ("~" marks the mnemonic: "~Backup..." gives
// "&Backup..."; a literal "&" is kept as such).
QString QtText(std::string_view text);
// Plain text (no mnemonic handling) both ways.
QString QtPlainText(std::string_view text);
std::string PlatformText(const QString& text);

}  // namespace os2::pm
