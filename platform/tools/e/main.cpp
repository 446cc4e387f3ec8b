// E, the emulated system's System Editor: `e [FILE]` opens FILE (an OS/2
// path; a missing file is a new text of that name) or an untitled text.
// Started as C:\OS2\E.EXE by program objects and os2ctl run. Exit code 0
// once the window is closed, 1 without a system or a display.
#include <string>

#include "dos/prefix.h"
#include "editor_window.h"
#include "pm/session.h"

// The file named: the words of the command line joined by blanks, so that
// a path with blanks that came unquoted (PARAMETERS=C:\MY NOTES.TXT) is
// still the one file.
static std::string FileNamed(int argc, char** argv) {
  std::string name;
  for (int i = 1; i < argc; ++i) name += (i > 1 ? " " : "") + std::string(argv[i]);
  return name;
}

int main(int argc, char** argv) {
  if (!os2::dos::CurrentSystem()) return 1;  // the reason is on stderr
  os2::pm::WindowSession windows("e");
  if (!windows.ok()) return 1;
  int exitCode = 0;
  {
    system_editor::EditorWindow editor;
    if (const std::string file = FileNamed(argc, argv); !file.empty()) editor.OpenAtStart(file);
    editor.show();
    editor.activateWindow();
    exitCode = os2::pm::RunMessageLoop();
  }
  return exitCode;
}
