// WDOBJED: edits and runs object make files. A window run shows the
// product information logo first, unless /NOLOGO; with /RUN it runs one file
// unattended: no window session, no logo, no display needed.
#include <cstdio>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "dos/dos.h"
#include "editor_window.h"
#include "pm/pmbase.h"
#include "pm/session.h"
#include "runner.h"

namespace {

HAB anchorBlock = 0;

// Presentation Manager is ended however the process ends.
void EndPresentationManager(ULONG) {
  if (anchorBlock) WinTerminate(anchorBlock);
  anchorBlock = 0;
  DosExitList(EXLST_EXIT, nullptr);
}

wdobjed::RunSession SessionOf(const wdobjed::CommandLine& line) {
  wdobjed::RunSession session;
  session.homeLocation = line.homeLocation;
  if (line.log) session.logFile = line.logFile;
  return session;
}

// Nothing is run when the file cannot be read; stderr names it.
int RunUnattended(const wdobjed::CommandLine& line) {
  if (line.file.empty()) {
    std::fprintf(stderr, "wdobjed: /RUN names no object make file\n");
    return 1;
  }
  if (wdobjed::RunObjectMakeFile(SessionOf(line), line.file) == NO_ERROR) return 0;
  std::fprintf(stderr, "wdobjed: cannot read the object make file %s\n", line.file.c_str());
  return 1;
}

int RunEditor(const wdobjed::CommandLine& line) {
  os2::pm::WindowSession windows("wdobjed", "runs with /RUN need none");
  if (!windows.ok()) return 1;
  if (!line.noLogo) wdobjed::windows::ShowProductInformation(nullptr, common::ProductForm::StartUp);
  wdobjed::RunSession session = SessionOf(line);
  int exitCode = 0;
  {
    wdobjed::windows::EditorWindow editor(session);
    if (!line.file.empty()) editor.OpenAtStart(line.file);  // unreadable: a new list
    editor.show();
    editor.activateWindow();
    exitCode = os2::pm::RunMessageLoop();
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  const wdobjed::CommandLine line = wdobjed::ParseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
  anchorBlock = WinInitialize(0);
  if (!anchorBlock) {
    DosBeep(60, 100);
    return 1;
  }
  if (DosExitList(EXLST_ADD, EndPresentationManager) != NO_ERROR) {
    std::fprintf(stderr, "wdobjed: Cannot load Exit List processor.\n");
    return 1;
  }
  return line.run ? RunUnattended(line) : RunEditor(line);
}
