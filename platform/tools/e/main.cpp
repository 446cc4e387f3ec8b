// E, the emulated system's System Editor: `e [FILE]` opens FILE (an OS/2
// path; a missing file is a new text of that name) or an untitled text.
// Started as C:\OS2\E.EXE by program objects and os2ctl run. Exit code 0
// once the window is closed, 1 without a system or a display.
#include <cstdio>

#include "dos/prefix.h"
#include "editor_window.h"
#include "pm/pmbase.h"
#include "pm/session.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "e: %s: one file at a time\nusage: e [FILE]\n", argv[2]);
    return 1;
  }
  if (!os2::dos::CurrentSystem()) return 1;  // the reason is on stderr
  const HAB hab = WinInitialize(0);
  os2::pm::WindowSession windows("e");
  if (!windows.ok()) return 1;
  int exitCode = 0;
  {
    system_editor::EditorWindow editor;
    if (argc == 2) editor.OpenAtStart(argv[1]);
    editor.show();
    editor.activateWindow();
    exitCode = os2::pm::RunMessageLoop();
  }
  WinTerminate(hab);
  return exitCode;
}
