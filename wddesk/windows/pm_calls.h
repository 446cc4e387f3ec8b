// What WDDESK's windows take from Presentation Manager, in one place: the
// window session, message boxes, alarms, the standard file dialog, the help
// instance and the two window helpers. Every window of the program goes
// through these calls, so the windows hold no knowledge of how the platform
// draws a box or finds a help library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

class QWidget;

namespace wddesk::windows {

// --- The session -------------------------------------------------------------------
// Makes the one application object of the process on the main thread. FALSE,
// after one line on stderr, when there is no display.
BOOL OpenWindowSession();
// Whether a stop was asked for by a signal (SIGINT, SIGTERM): windows close
// as by Close, and none opens after.
BOOL SessionEnding();

// --- Boxes and alarms ------------------------------------------------------------------
// A modal message box owned by `owner` (none: the desktop), named after the
// string id its text came from; answers the button pressed (MBID_*).
ULONG MessageBoxFor(QWidget* owner, std::optional<std::string_view> caption, std::string_view text, ULONG id,
                    ULONG helpId, ULONG style);
void Alarm(LONG kind);
// The alarms sounded since the last call, in order (for tests).
std::vector<LONG> TakeRecordedAlarms();

// --- The standard file dialog ------------------------------------------------------------
struct FileDialogRequest {
  std::string title;
  std::string okText;    // empty: the dialog's own
  std::string fullFile;  // in: the starting name (wildcards allowed); out: the chosen file
  BOOL help = FALSE;     // a help button
};
// TRUE when the user chose a file (OK).
BOOL ChooseFile(QWidget* owner, FileDialogRequest& request);

// --- Help --------------------------------------------------------------------------------
enum class HelpRequest { Index, Contents, General, Keys, UsingHelp };
// CreateHelp: the program's one help instance (title 203, library 202, help
// table 8000); FALSE when it cannot be had. Box 201 is the caller's.
BOOL CreateHelpInstance();
BOOL HelpInstanceExists();
void DestroyHelpInstance();
// F1 and the help buttons of `window` (object name: its id) find their
// panel through the help table.
void AssociateHelp(QWidget* window);
void DissociateHelp(QWidget* window);
// The active window the general and keys help refer to (none: no window).
void SetActiveHelpWindow(QWidget* window);
// FALSE when the help instance could not show the panel (none exists:
// nothing is shown, TRUE).
BOOL ShowHelp(HelpRequest request);
// The panel the help table gives a control of `window` (a help button).
BOOL ShowControlHelp(QWidget* window, ULONG controlId);

// --- Window helpers ------------------------------------------------------------------------
void CentreWindow(QWidget* window);
void TrimSystemMenu(QWidget* window);

}  // namespace wddesk::windows
