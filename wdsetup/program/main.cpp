// WDSETUP: installs the suite, or removes its class again. The unattended
// runs (/S /T /NOPROMPT, /RSP, /REMOVE /NOPROMPT) open no window and need
// no display; the procedure runs on a worker thread of its own.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command_line.h"
#include "common/program_file.h"
#include "dos/dos.h"
#include "dos/paths.h"
#include "install_paths.h"
#include "install_suite.h"
#include "pm/pmbase.h"
#include "pm/session.h"
#include "setup_windows.h"

namespace {

namespace fs = std::filesystem;

fs::path ProgramFile() { return common::ProgramFile("WDSETUP_PROGRAM_FILE"); }

// The OS/2 directory of the program file; empty when it lies outside
// every drive.
std::string ProgramDirectory() {
  const std::string os2Path = os2::dos::Os2PathOfHost(ProgramFile());
  return std::string(os2::dos::DirectoryPartOf(os2Path));
}

void ReadSystemVersion(wdsetup::SetupRun& run) {
  ULONG version[2] = {20, 45};
  DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version);
  run.versionMajor = version[0];
  run.versionMinor = version[1];
}

wdsetup::SetupRun RunOf(const wdsetup::CommandLine& line) {
  wdsetup::SetupRun run;
  run.sourceDirectory = wdsetup::InstallDirectory(line.source ? *line.source : ProgramDirectory());
  run.targetDirectory = wdsetup::TargetDirectory(line.target ? *line.target : wdsetup::kDefaultTarget);
  if (line.responseFile) run.responseFile = *line.responseFile;
  if (line.logFile) run.report.logFile = *line.logFile;
  ReadSystemVersion(run);
  return run;
}

int RunUnattendedInstall(wdsetup::SetupRun& run) {
  run.unattended = true;
  wdsetup::SetupOutcome outcome = wdsetup::SetupOutcome::Completed;
  std::thread worker([&] { outcome = wdsetup::InstallSuite(run); });
  worker.join();
  if (outcome == wdsetup::SetupOutcome::Completed) return 0;
  std::fprintf(stderr, "wdsetup: cannot create the target directories of %s; installation aborted\n",
               run.targetDirectory.c_str());
  return 1;
}

int RunUnattendedRemoval(wdsetup::SetupRun& run) {
  run.unattended = true;
  std::thread worker([&] { wdsetup::RemoveSuite(run); });
  worker.join();
  return 0;
}

// The interactive runs: the logo unless it was turned off, then the
// options dialog and the progress window, or the progress window alone.
// The procedure runs on its worker thread and posts to the window; the
// window stays until "Exit".
int RunWithWindows(wdsetup::RunMode mode, bool logo, wdsetup::SetupRun& run) {
  os2::pm::WindowSession windows("wdsetup", "runs with /NOPROMPT need none");
  if (!windows.ok()) return 1;
  if (logo) wdsetup::windows::ShowSetupLogo();
  std::unique_ptr<wdsetup::windows::ProgressWindow> progress;
  std::thread worker;
  auto start = [&](wdsetup::SetupRun& chosen) {
    progress = std::make_unique<wdsetup::windows::ProgressWindow>();
    chosen.report.sink = progress->Sink();
    progress->show();
    if (mode == wdsetup::RunMode::Removal)
      worker = std::thread([&chosen] { wdsetup::RemoveSuite(chosen); });
    else
      worker = std::thread([&chosen] { wdsetup::InstallSuite(chosen); });
  };
  if (mode == wdsetup::RunMode::OptionsDialog) {
    wdsetup::windows::OptionsDialog options(run, start);
    options.show();
    if (options.exec() != QDialog::Accepted) return 0;
  } else {
    start(run);
  }
  progress->exec();
  worker.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const wdsetup::CommandLine line = wdsetup::ParseCommandLine(arguments);
  const HAB hab = WinInitialize(0);
  wdsetup::SetupRun run = RunOf(line);
  int exitCode = 1;
  const wdsetup::RunMode mode = wdsetup::ChooseMode(line);
  const bool installs = mode != wdsetup::RunMode::UnattendedRemoval && mode != wdsetup::RunMode::Removal;
  if (installs && run.sourceDirectory.empty()) {
    std::fprintf(stderr,
                 "wdsetup: the program's folder %s lies on no drive of the emulated system; map it as a drive "
                 "(os2ctl drive LETTER FOLDER) or name the source with /S=path\n",
                 ProgramFile().parent_path().c_str());
    if (hab) WinTerminate(hab);
    return 1;
  }
  switch (mode) {
    case wdsetup::RunMode::UnattendedInstall:
      exitCode = RunUnattendedInstall(run);
      break;
    case wdsetup::RunMode::UnattendedRemoval:
      exitCode = RunUnattendedRemoval(run);
      break;
    default:
      exitCode = RunWithWindows(mode, wdsetup::ShowsLogo(line), run);
      break;
  }
  if (hab) WinTerminate(hab);
  return exitCode;
}
