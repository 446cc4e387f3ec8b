// A window run in a process of its own, for what only a whole process
// shows: the missing display and the end on SIGINT/SIGTERM.
//   pm_test_program box    opens the session, prints "shown" once the
//                          question is up, then the box's result; exit 0
//   pm_test_program help   shows panel 100 of C:\SAMPLE.HLP, prints "shown" and
//                          ends without destroying the help instance
//   pm_test_program window  a window whose close ends the message loop,
//                          with a question box over it; prints the
//                          answer, "ended", the answers of one more box,
//                          file dialog and dialog, and exits with the
//                          loop's code
// Without a display it says so with the hint in PM_TEST_HINT (none when
// unset), as a program names its runs that need no windows.
#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "pm/pmwin.h"
#include "pm/recording.h"
#include "pm/session.h"
#include "pm/windows.h"

namespace {

void SayShownOnce() {
  os2::pm::SetBoxAnswerer([](const os2::pm::BoxRecord&) -> std::optional<ULONG> {
    std::printf("shown\n");
    std::fflush(stdout);
    return std::nullopt;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "box";
  const char* hint = std::getenv("PM_TEST_HINT");
  os2::pm::WindowSession session("pm_test_program", hint != nullptr ? hint : "");
  if (!session.ok()) return 1;
  SayShownOnce();
  if (std::strcmp(mode, "box") == 0) {
    const ULONG result = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Are you sure?", "", 227,
                                       MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
    std::printf("%lu\n", static_cast<unsigned long>(result));
    return 0;
  }
  if (std::strcmp(mode, "help") == 0) {
    HELPINIT init;
    init.pszHelpLibraryName = "C:\\SAMPLE.HLP";
    const HWND help = WinCreateHelpInstance(0, &init);
    if (help == NULLHANDLE || WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(100), MPVOID) != 0) return 2;
    std::printf("shown\n");
    return 0;
  }
  QWidget window;
  window.setObjectName("7500");
  window.show();
  const ULONG result = WinMessageBox(HWND_DESKTOP, os2::pm::WinHandleOf(&window), "Proceed?", "", 250,
                                     MB_YESNO | MB_ICONQUESTION);
  std::printf("%lu\n", static_cast<unsigned long>(result));
  std::fflush(stdout);
  QObject::connect(qApp, &QApplication::lastWindowClosed, [] { WinPostMsg(HWND_DESKTOP, WM_QUIT, MPVOID, MPVOID); });
  const int code = os2::pm::RunMessageLoop();
  std::printf("ended\n");
  // Once the run was told to end no box opens: Close's answer comes at once.
  std::printf("%lu\n", static_cast<unsigned long>(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Again?", "", 251,
                                                                 MB_YESNO | MB_ICONQUESTION)));
  FILEDLG file;
  std::strcpy(file.szFullFile, "*.*");
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &file);
  QDialog dialog;
  std::printf("%ld %lu\n", static_cast<long>(file.lReturn),
              static_cast<unsigned long>(os2::pm::RunModalDialog(dialog)));
  return code;
}
