// What WDDESK's windows take from Presentation Manager beyond single calls:
// the window session, ShowMessage's boxes, the standard file dialog and the
// program's one help instance (CreateHelp), in one place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmwin.h"

class QDialog;
class QWidget;

namespace wddesk::windows {

// --- The session -------------------------------------------------------------------
// Opens the one application object of the process; FALSE (after the line
// on stderr) when there is no display. On SIGINT and SIGTERM a running
// operation is asked to stop; the windows then close as by Close.
BOOL OpenWindowSession();
// Runs a dialog modally: 1 for OK, 2 for Cancel and Close; none opens after
// the run was told to end.
ULONG RunDialog(QDialog& dialog);

// --- Boxes and alarms ------------------------------------------------------------------
// A modal message box owned by `owner` (none: the desktop), named after the
// string id its text came from; answers the button pressed (MBID_*). A
// movable box without a caption is titled with the product title.
ULONG MessageBoxFor(QWidget* owner, std::optional<std::string_view> caption, std::string_view text, ULONG id,
                    ULONG style);
void Alarm(LONG kind);

// --- The standard file dialog ------------------------------------------------------------
struct FileDialogRequest {
  std::string title;
  std::string okText;    // empty: the dialog's own
  std::string fullFile;  // in: the starting name (wildcards allowed); out: the chosen file
  BOOL help = FALSE;     // a help button
};
// An open dialog, centred. TRUE when the user chose a file (OK).
BOOL ChooseFile(QWidget* owner, FileDialogRequest& request);

// --- Help --------------------------------------------------------------------------------
enum class HelpRequest { Index, Contents, General, Keys, UsingHelp };
// CreateHelp: the program's one help instance (title 203, library 202, help
// table 8000), associated with `owner`. On failure box 201 is shown (error
// alarm) and the program runs on without help.
void CreateHelp(QWidget* owner);
HWND HelpInstance();  // NULLHANDLE: none
void DestroyHelp();
// Windows with help: F1 and their help buttons find panels through the
// help table while they are associated.
BOOL AssociateHelp(QWidget* window);
// A dialog's help: the program's instance, made first when there is none
// yet (a command-line run has no main window that made it), unless making
// it failed already (box 201 is shown once).
void AttachHelp(QWidget* dialog);
void DissociateHelp(QWidget* window);
// The active window the general and keys help refer to (none: no window).
void SetActiveHelpWindow(QWidget* window);
// FALSE when the help instance failed to show the panel; TRUE (showing
// nothing) when there is no help instance.
BOOL ShowHelp(HelpRequest request);

}  // namespace wddesk::windows
