// The window session of a run: the one Qt application of the process, made
// on the main thread only when the run will show a window. Runs that show
// none (WDDESK's /NOPROMPT operations, WDOBJED's /RUN) never open it and
// need no display.
//
// No display: when QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY are all
// unset, OpenWindowSession writes one line to stderr,
//   "<program>: there is no display to show windows on; <hint>"
// where the program's hint names its runs without windows ("runs with
// /NOPROMPT need none"; without a hint the line ends after "on"), and
// answers FALSE; the caller ends with exit code 1. When a platform is
// named but its plugin cannot start (no X server behind DISPLAY,
// QT_QPA_PLATFORM=nonexistent), Qt's own complaint is swallowed, the same
// line is written, the profiles' waiting changes are written back and the
// process ends with exit code 1 right there: Qt cannot go on, and an abort
// would lose them.
//
// The end of a run: SIGINT and SIGTERM, once the session is open, end a
// window run in order. On the main thread: EndRequested() becomes true; the
// end handler runs (the program asks a running operation to stop); every
// open message box and dialog is closed as by Close (questions as No), again
// every 50 ms while one stays (a progress window waiting for its operation
// refuses until the operation is over); once none is left, every top-level
// window is asked to close. From then on no box or dialog
// opens (WinMessageBox, WinFileDlg and RunModalDialog answer their Close
// result at once) and alarms are silent. The program ends its message loop
// as usual (closing its main window quits it) and exits with 0.
//
// WENDARO_SCREENSHOTS=DIR (a host folder): every top-level window with an
// object name is saved as DIR/<object name>.png once it is shown and
// painted (again after each new show).
#pragma once

#include <functional>
#include <string_view>

#include "dos/os2def.h"

namespace os2::pm {

// TRUE: the Qt application exists (or already existed). Main thread only.
BOOL OpenWindowSession(std::string_view programName, std::string_view noDisplayHint = {});
// Destroys the application made by OpenWindowSession (and every window left).
void CloseWindowSession();
BOOL WindowSessionOpen();

// Runs the message loop until WM_QUIT (WinPostMsg) or QApplication::quit;
// answers the code given to QCoreApplication::exit (0 for WM_QUIT).
int RunMessageLoop();

// The run was told to end (SIGINT, SIGTERM, or RequestEnd).
BOOL EndRequested();
// Called on the main thread when the run is told to end, before the boxes
// and dialogs close. One handler; a new one replaces the last.
void SetEndHandler(std::function<void()> handler);
// Ends the run as a signal would (for the program and for tests).
void RequestEnd();

// Opens the session for the life of the object (one that was open already
// stays open after it).
class WindowSession {
 public:
  explicit WindowSession(std::string_view programName, std::string_view noDisplayHint = {})
      : ownsSession_(!WindowSessionOpen()), open_(OpenWindowSession(programName, noDisplayHint)) {}
  ~WindowSession() {
    if (open_ && ownsSession_) CloseWindowSession();
  }
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;
  bool ok() const { return open_ != FALSE; }

 private:
  bool ownsSession_;
  BOOL open_;
};

}  // namespace os2::pm
