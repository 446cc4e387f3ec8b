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

int RunUnattended(const wdobjed::CommandLine& line) {
  wdobjed::RunSession session;
  session.homeLocation = line.homeLocation;
  if (line.log) session.logFile = line.logFile;
  if (line.file.empty()) return 1;
  return wdobjed::RunObjectMakeFile(session, line.file) == NO_ERROR ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const wdobjed::CommandLine line = wdobjed::ParseCommandLine(arguments);
  const HAB hab = WinInitialize(0);
  if (!hab) {
    DosBeep(60, 100);
    return 1;
  }
  if (!line.run) {
    std::fprintf(stderr, "wdobjed: the editor window is not in this build; run a file with /RUN:FILE\n");
    WinTerminate(hab);
    return 1;
  }
  const int exitCode = RunUnattended(line);
  WinTerminate(hab);
  return exitCode;
}
