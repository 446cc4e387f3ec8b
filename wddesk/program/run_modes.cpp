/*
 * Takes a run from its arguments to its exit code. RunWddesk fills the shared run state and
 * settings record in a fixed order: inquiry, value check, first pass, settings profile, response
 * file, second pass, and a last load that brings the stored values into the record. Only then does
 * it answer an archive inquiry or let Dispatch choose between an unattended operation, an attended
 * one and the main window.
 */
#include "run_modes.h"

#include <cstdio>
#include <memory>

#include "command_line.h"
#include "dos/dos.h"
#include "dos/paths.h"
#include "engine/progress.h"
#include "engine/response_file.h"
#include "engine/strings.h"
#include "archive_report.h"
#include "interaction.h"
#include "run_state.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "starters.h"
#include "usage.h"

namespace wddesk {

namespace {

// Only the letter is replaced; the colon and zero byte from the initial value stay, so D gives
// "D:".
void FindBootDrive(RunState& state) { state.bootDrive[0] = os2::dos::BootDriveLetter(); }

void OpenSettings(HAB hab, RunState& state) {
  char path[kSettingsPathSize] = {};
  // A path cut short is not kept: it would be remembered after a restore.
  if (LocateSettingsProfile(sizeof path, path) <= sizeof path) state.settingsProfilePath = path;
  OpenSettingsProfile(hab);
  if (auto keptAs = DamagedSettingsProfileKeptAs())
    std::fprintf(stderr, "wddesk: the settings profile %s is damaged: it is kept as %s and a fresh one is used\n",
                 path, keptAs->c_str());
}

// A response file named with /RSP changes the lasting settings, exactly as
// reading one from the main window does. No progress window exists yet, so
// its lines reach the log only.
void ReadNamedResponseFile(HAB hab, WorkplaceSettings& settings) {
  if (!settings.ResponseFile() || settings.ResponseFile()->empty()) return;
  // The stored values are loaded first, so that the file's changes are made on top of them and the
  // save writes both back together.
  LoadSettings(settings);
  ReadResponseFile(hab, std::nullopt);
  SaveSettings(settings);
}

std::string VersionLine(HAB hab) {
  char version[80] = {};
  LoadWddeskString(hab, kStrVersion, sizeof version, version);
  return std::string(version) + " " + kVersionNumber + " " + kVersionDate;
}

// The owner is Desktop for each operation, which keeps StartRestore and StartSwitch from asking
// for a selection in a main window that is not there.
StartResult StartOperation(HAB hab, Interaction& ui, Operation operation) {
  switch (operation) {
    case Operation::Backup: return StartBackup(hab, ui, Owner::Desktop);
    case Operation::Restore: return StartRestore(hab, ui, Owner::Desktop);
    case Operation::Switch: return StartSwitch(hab, ui, Owner::Desktop);
    case Operation::NewWorkplace: return StartNewWorkplace(hab, ui, Owner::Desktop);
    case Operation::None: break;
  }
  return StartResult::Ended;
}

int Dispatch(HAB hab, RunState& state, WindowFactory makeWindows) {
  if (state.operation != Operation::None && state.unattended) {
    UnattendedInteraction ui(hab);
    // Set before the starter runs, so that a failure found while starting also reaches stderr.
    SendProblemsToStderr();
    const StartResult started = StartOperation(hab, ui, state.operation);
    if (started == StartResult::CouldNotStart) return kExitNotStarted;
    // Only a started worker has an outcome to ask EndOfRun for; Ended means there was nothing left
    // to do.
    return started == StartResult::Running ? EndOfRun() : kExitDone;
  }

  const std::unique_ptr<Interaction> ui = makeWindows ? makeWindows(hab) : nullptr;
  if (!ui) return 1;
  if (state.showLogo) ui->ShowProductInformation(state.versionLine);
  if (state.operation != Operation::None) {
    StartOperation(hab, *ui, state.operation);
    return 0;
  }
  // /NOPROMPT without an operation gets here. The starters read this flag at each question, so
  // leaving it set would let operations chosen in the main window run unasked.
  state.unattended = 0;
  return ui->RunMainWindow(hab) ? 0 : 1;
}

// Help and the version line, before anything is looked up: they work
// without a system, a display or settings. TRUE when one was printed.
BOOL AnswerWithoutSystem(const RunState& state) {
  if (state.inquiry == Inquiry::Help) {
    std::fputs(UsageText().c_str(), stdout);
    return TRUE;
  }
  if (state.inquiry != Inquiry::Version) return FALSE;
  std::printf("%s\n", VersionText(VersionLine(0)).c_str());
  return TRUE;
}

int AnswerArchiveInquiry(const RunState& state, const WorkplaceSettings& settings) {
  if (state.inquiry == Inquiry::List) return ListArchiveSetsCommand(settings);
  return VerifyArchiveSetCommand(settings, state.verifyGeneration);
}

}  // namespace

int RunWddesk(int argc, const char* const* argv, WindowFactory makeWindows) {
  RunState& state = TheRunState();
  WorkplaceSettings& settings = TheWorkplaceSettings();
  const std::vector<std::string> arguments = UpperCaseArguments(argc, argv);
  ReadInquiry(arguments, state);
  if (AnswerWithoutSystem(state)) return kExitDone;

  FindBootDrive(state);
  const HAB hab = WinInitialize(0);
  // Nothing but the system is open at this point, so this way out needs WinTerminate but not
  // CloseSettingsProfile.
  if (auto unusable = FindUnusableValue(arguments)) {
    std::fprintf(stderr, "wddesk: %s\n", unusable->c_str());
    WinTerminate(hab);
    return kExitNotStarted;
  }
  ReadFirstPass(arguments, settings);
  OpenSettings(hab, state);
  ReadNamedResponseFile(hab, settings);
  ReadSecondPass(arguments, state, settings);
  LoadSettings(settings);

  state.versionLine = VersionLine(hab);
  LoadStationName();

  const bool inquiry = state.inquiry == Inquiry::List || state.inquiry == Inquiry::Verify;
  // An inquiry wins over an operation switch: /LIST with /BACKUP lists the sets and starts no
  // backup.
  const int exitCode = inquiry ? AnswerArchiveInquiry(state, settings) : Dispatch(hab, state, makeWindows);

  CloseSettingsProfile();
  WinTerminate(hab);
  return exitCode;
}

}  // namespace wddesk
