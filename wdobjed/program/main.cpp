// WDOBJED: edits and runs object make files. With /RUN it runs one file
// unattended: no window, no logo, no display needed.
#include <cstdio>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "dos/dos.h"
#include "pm/pmbase.h"
#include "runner.h"

namespace {

HAB anchorBlock = 0;

// Presentation Manager is ended however the process ends.
void EndPresentationManager(ULONG) {
  if (anchorBlock) WinTerminate(anchorBlock);
  anchorBlock = 0;
  DosExitList(EXLST_EXIT, nullptr);
}

int RunUnattended(const wdobjed::CommandLine& line) {
  if (line.file.empty()) return 1;
  wdobjed::RunSession session;
  session.homeLocation = line.homeLocation;
  if (line.log) session.logFile = line.logFile;
  return wdobjed::RunObjectMakeFile(session, line.file) == NO_ERROR ? 0 : 1;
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
  if (line.run) return RunUnattended(line);
  std::fprintf(stderr, "wdobjed: the editor window is not in this build; run a file with /RUN:FILE\n");
  return 1;
}
