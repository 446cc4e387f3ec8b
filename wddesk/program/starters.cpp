/*
 * Brings an operation from request to worker. A starter gets consent through the Interaction, puts
 * the values the worker needs into the shared settings record, checks that the operation can run
 * and hands over to RunOperation. The record and the run state are shared by all starters, so
 * values must be in place before RunOperation is called, and pending dialog values are cleared
 * once taken. The starters themselves answer CouldNotStart only in an unattended run; with a user
 * present, a refusal or an obstacle is answered with Ended.
 */
#include "starters.h"

#include <string>

#include "dos/os2err.h"
#include "engine/archive_store.h"
#include "engine/file_utilities.h"
#include "engine/object_handles.h"
#include "engine/path_names.h"
#include "engine/progress.h"
#include "engine/strings.h"
#include "interaction.h"
#include "prf/prf.h"
#include "run_state.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"

namespace wddesk {

namespace {

constexpr ULONG kQuestion = MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE;
constexpr ULONG kDeleteQuestion = MB_YESNO | MB_WARNING;
constexpr ULONG kErrorOk = MB_OK | MB_ERROR;
constexpr ULONG kErrorCancel = MB_CANCEL | MB_ERROR;
// A caption that is given but blank. ShowMessage makes such a box movable, which is why
// kDeleteQuestion does not carry MB_MOVEABLE itself.
constexpr std::string_view kEmptyCaption = "";

// Read anew at each call rather than kept, since Dispatch clears the flag before the main window
// opens.
BOOL Unattended() { return TheRunState().unattended; }

std::string Formatted(ULONG id, const std::string& argument) {
  return FormatWddeskString(id, argument.c_str()).value_or("");
}

// Asks a question built from `id` and one argument; TRUE on Yes.
BOOL Confirm(Interaction& ui, ULONG id, const std::string& argument, ULONG style, LONG alarm,
             std::optional<std::string_view> caption = std::nullopt) {
  const std::string text = Formatted(id, argument);
  // The finished text is passed along, so ShowMessage does not load the string again. Any answer
  // but Yes, MBID_ERROR included, counts as a refusal; an unattended run gets Yes from its
  // Interaction.
  return ShowMessage(ui, caption, text, id, 0, style, alarm) == MBID_YES;
}

// The condition that stops an unattended operation before it starts: the
// error alarm and the text as a progress line.
StartResult CannotStartUnattended(Interaction& ui, HAB hab, ULONG id) {
  ui.Alarm(WA_ERROR);
  ReportProgress(hab, std::nullopt, id);
  // Dispatch turns this into exit code 1.
  return StartResult::CouldNotStart;
}

// Asks the settings profile, not the settings record, so the answer does not depend on whether
// LoadSettings has run yet.
std::string ArchiveLocationOfProfile() {
  char location[kSettingsPathSize] = {};
  ReadArchiveLocation(sizeof location, location);
  return location;
}

std::string WithBackslash(std::string path) {
  // "D:\ARC" becomes "D:\ARC\" and "D:\" stays as it is; an empty path becomes a single backslash.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

BOOL QueryRunningProfiles(HAB hab, WorkplaceSettings& settings) {
  char user[kSettingsPathSize] = {};
  char system[kSettingsPathSize] = {};
  PRFPROFILE profiles{sizeof user, user, sizeof system, system};
  // Both names are stored only after the query succeeded, so a failure leaves the record as it was
  // rather than half changed.
  if (!PrfQueryProfile(hab, &profiles)) return FALSE;
  settings.SetUserProfile(user);
  settings.SetSystemProfile(system);
  return TRUE;
}

void TakeRunningDesktop(WorkplaceSettings& settings) {
  char desktop[kSettingsPathSize] = {};
  ULONG size = sizeof desktop;
  // A result of 0 means no directory was found; the record then keeps the one it has.
  if (QueryDesktopDirectory(&size, desktop) != 0) settings.SetDesktopDirectory(desktop);
}

// The archive location must exist before a backup; a missing one is made
// (with its parents) when the user agrees. TRUE when the backup may go on.
enum class LocationCheck { Ready, Declined, Failed };

LocationCheck MakeArchiveLocation(Interaction& ui, WorkplaceSettings& settings) {
  const std::string location = settings.ArchiveLocation().value_or("");
  const std::string question = Formatted(kStrArchiveNotFound, location);
  // In an unattended run this is answered Yes, so the missing directory is made without asking and
  // the question remains as a step in the log.
  if (ShowMessage(ui, kEmptyCaption, question, kStrArchiveNotFound, 0, MB_YESNO | MB_WARNING, kNoAlarm) != MBID_YES)
    return LocationCheck::Declined;
  std::string created = WithBackslash(location);
  if (APIRET rc = CreatePath(created)) {
    // Unattended, the reason is the only thing the user will see.
    if (Unattended())
      ReportProgress(0, FormatWddeskString(kStrProgramError, static_cast<int>(rc)).value_or(""), kStrProgramError);
    return LocationCheck::Failed;
  }
  // The backslash was added for CreatePath and is taken off again before comparing. A location of
  // "D:\ARC" comes back equal and nothing is written, while "D:\ARC\" comes back as "D:\ARC",
  // which then replaces it in both the record and the settings profile.
  if (!created.empty() && created.back() == '\\') created.pop_back();
  if (created != location) {
    settings.SetArchiveLocation(created);
    WriteArchiveLocation(created);
  }
  return LocationCheck::Ready;
}

// Interactive follow-up of a restore or a new workplace: the settings
// profile is remembered in the (new) running user profile and the user may
// enter the workplace in the on-line list. One that failed made no
// workplace to enter.
void OfferOnlineEntry(Interaction& ui) {
  if (CurrentOperationTally().failures != 0) return;
  RunState& state = TheRunState();
  WorkplaceSettings& settings = TheWorkplaceSettings();
  RememberSettingsProfile(state.settingsProfilePath);
  const std::string defaultName = SplitPath(settings.DesktopDirectory().value_or("")).fileName;
  if (auto name = ui.AskWorkplaceName(defaultName)) {
    // Cut to the longest name an on-line workplace may have, before it serves as the entry's name.
    state.workplaceName = name->substr(0, kWorkplaceNameSize);
    WriteOnlineWorkplace(settings, state.workplaceName);
  }
  // Cleared whether or not a name was typed, so that a later operation in the same run does not
  // find this one.
  state.workplaceName.clear();
}

}  // namespace

// --- Backup --------------------------------------------------------------------------

StartResult StartBackup(HAB hab, Interaction& ui, Owner) {
  WorkplaceSettings& settings = TheWorkplaceSettings();
  // The location shown comes straight from the settings profile, because the record is loaded only
  // further down.
  if (!Unattended() && !Confirm(ui, kStrConfirmBackup, ArchiveLocationOfProfile(), kQuestion, WA_NOTE))
    return StartResult::Ended;

  if (!QueryRunningProfiles(hab, settings)) {
    if (Unattended()) {
      // The low 16 bits hold the error code and the upper ones its severity: 0x00081001 is
      // reported as 0x1001.
      const int error = static_cast<int>(WinGetLastError(hab) & 0xFFFF);
      ReportProgress(hab, FormatWddeskString(kStrProgramError, error).value_or(""), kStrProgramError);
      return StartResult::CouldNotStart;
    }
    ui.Alarm(WA_ERROR);
    return StartResult::Ended;
  }
  TakeRunningDesktop(settings);
  LoadSettings(settings);
  // Set after LoadSettings, so that the check below and the worker both use the location now in
  // the settings profile.
  settings.SetArchiveLocation(ArchiveLocationOfProfile());

  const APIRET rc = settings.CheckArchiveLocation();
  // Only a missing directory can be cured by making it. Any other error ends the backup with its
  // number in the message.
  if (rc == ERROR_PATH_NOT_FOUND || rc == ERROR_FILE_NOT_FOUND) {
    const LocationCheck made = MakeArchiveLocation(ui, settings);
    // Declining is a normal end, but a directory that could not be made must give an unattended
    // run a failing exit code.
    if (made == LocationCheck::Failed && Unattended()) return StartResult::CouldNotStart;
    if (made != LocationCheck::Ready) return StartResult::Ended;
  } else if (rc != NO_ERROR) {
    const std::string text = FormatWddeskString(kStrProgramError, static_cast<int>(rc)).value_or("");
    if (Unattended()) {
      ReportProgress(hab, text, kStrProgramError);
      return StartResult::CouldNotStart;
    }
    ShowMessage(ui, kEmptyCaption, text, kStrProgramError, 0, kErrorOk, kNoAlarm);
    return StartResult::Ended;
  }
  return RunOperation(hab, ui, WorkerOperation::Backup);
}

// --- Restore -------------------------------------------------------------------------

// The control file a restore takes, asked for as the run's mode demands;
// none when there is nothing to restore or the user declined.
static std::optional<std::string> ChooseArchiveSet(HAB hab, Interaction& ui, Owner owner, StartResult& result) {
  WorkplaceSettings& settings = TheWorkplaceSettings();
  // The caller returns this when no control file comes back. It stays Ended for a refusal and
  // changes only when an unattended run finds nothing to restore.
  result = StartResult::Ended;
  // Without a main window there is no selected line, so the set is looked up by generation from
  // the settings. An unattended run takes this way whatever the owner.
  if (owner == Owner::Desktop || Unattended()) {
    std::string controlFile;
    const APIRET rc = FindArchiveSetByGeneration(settings, controlFile);
    if (rc != NO_ERROR || controlFile.empty()) {
      if (Unattended()) {
        result = CannotStartUnattended(ui, hab, kStrNothingToRestore);
        return std::nullopt;
      }
      ShowMessage(ui, std::nullopt, std::nullopt, kStrNothingToRestore, 0, kErrorCancel, WA_ERROR);
      return std::nullopt;
    }
    if (Unattended() || Confirm(ui, kStrConfirmRestore, controlFile, kQuestion, WA_NOTE)) return controlFile;
    return std::nullopt;
  }

  const std::optional<ArchiveListEntry> entry = ui.SelectedArchiveEntry();
  if (!entry) {
    ShowMessage(ui, std::nullopt, std::nullopt, kStrSelectArchiveSet, 0, kErrorCancel | MB_MOVEABLE, WA_ERROR);
    return std::nullopt;
  }
  // The selected line names no control file, so there is nothing to restore from; the alarm is the
  // only answer.
  if (entry->controlFileName.empty()) {
    ui.Alarm(WA_ERROR);
    return std::nullopt;
  }
  if (!Confirm(ui, kStrConfirmRestore, entry->text.substr(0, kSettingsPathSize), kQuestion, WA_NOTE))
    return std::nullopt;
  // The list holds bare names, so the location is put in front: "D:\ARC" and "SET1" give
  // "D:\ARC\SET1".
  return WithBackslash(ArchiveLocationOfProfile()) + entry->controlFileName;
}

StartResult StartRestore(HAB hab, Interaction& ui, Owner owner) {
  WorkplaceSettings& settings = TheWorkplaceSettings();
  // Must come before the choice of a set, since FindArchiveSetByGeneration searches by what the
  // record holds.
  LoadSettings(settings);
  StartResult result = StartResult::Ended;
  std::optional<std::string> controlFile = ChooseArchiveSet(hab, ui, owner, result);
  if (!controlFile) return result;
  settings.SetArchiveLocation(ArchiveLocationOfProfile());
  result = RunOperation(hab, ui, WorkerOperation::Restore, std::move(controlFile));
  if (!Unattended()) OfferOnlineEntry(ui);
  return result;
}

// --- Switch --------------------------------------------------------------------------

// The reset dialog's answer taken into the record; TRUE on Reset.
static BOOL AskResetProfiles(Interaction& ui, Owner owner) {
  RunState& state = TheRunState();
  WorkplaceSettings& settings = TheWorkplaceSettings();
  // Only the main window has a list to select from. Otherwise the dialog starts with whatever
  // pending values the run state already holds.
  if (owner == Owner::MainWindow) {
    if (auto name = ui.SelectedOnlineWorkplace()) {
      state.workplaceName = name->substr(0, kWorkplaceNameSize);
      // The entry is read under the list's own key: a cut name would find
      // nothing, or another entry.
      PendingWorkplace pending;
      if (ReadOnlineWorkplace(*name, pending)) {
        state.pendingUserProfile = pending.userProfile;
        state.pendingSystemProfile = pending.systemProfile;
        state.pendingDesktopDirectory = pending.desktopDirectory;
      }
    }
  }
  const BOOL reset = ui.RunResetDialog(state);
  // The desktop directory is taken only together with both profiles. With just a user and a system
  // profile pending, the record keeps the directory it had.
  if (state.pendingUserProfile && state.pendingSystemProfile && state.pendingDesktopDirectory)
    settings.SetDesktopDirectory(*state.pendingDesktopDirectory);
  if (state.pendingUserProfile) settings.SetUserProfile(*state.pendingUserProfile);
  if (state.pendingSystemProfile) settings.SetSystemProfile(*state.pendingSystemProfile);
  // Taken and cleared after Cancel as well, so the next reset dialog does not open with values
  // left from this one.
  state.pendingUserProfile.reset();
  state.pendingSystemProfile.reset();
  state.pendingDesktopDirectory.reset();
  return reset;
}

StartResult StartSwitch(HAB hab, Interaction& ui, Owner owner) {
  WorkplaceSettings& settings = TheWorkplaceSettings();
  LoadSettings(settings);
  if (!Unattended() && !AskResetProfiles(ui, owner)) return StartResult::Ended;
  // Tested after the dialog, because the dialog may have supplied the names. A switch needs both
  // profiles; one alone is refused with kStrCannotReset.
  if (IsSet(settings.UserProfile()) && IsSet(settings.SystemProfile()))
    return RunOperation(hab, ui, WorkerOperation::Switch);
  if (Unattended()) return CannotStartUnattended(ui, hab, kStrCannotReset);
  ShowMessage(ui, std::nullopt, std::nullopt, kStrCannotReset, 0, kErrorCancel, WA_ERROR);
  return StartResult::Ended;
}

// --- New workplace -------------------------------------------------------------------

static BOOL AskResourceFiles(Interaction& ui) {
  RunState& state = TheRunState();
  WorkplaceSettings& settings = TheWorkplaceSettings();
  // The dialog edits the pending files in the run state. They move into the record below whatever
  // the answer, and only the answer decides whether the operation goes on.
  const BOOL create = ui.RunCreateDialog(state);
  if (state.pendingUserResourceFile) settings.SetUserResourceFile(*state.pendingUserResourceFile);
  if (state.pendingSystemResourceFile) settings.SetSystemResourceFile(*state.pendingSystemResourceFile);
  state.pendingUserResourceFile.reset();
  state.pendingSystemResourceFile.reset();
  return create;
}

StartResult StartNewWorkplace(HAB hab, Interaction& ui, Owner) {
  WorkplaceSettings& settings = TheWorkplaceSettings();
  LoadSettings(settings);
  if (!Unattended() && !AskResourceFiles(ui)) return StartResult::Ended;
  // Only the user resource file is required here; a system resource file that is not set does not
  // stop the operation.
  if (IsSet(settings.UserResourceFile())) {
    const StartResult result = RunOperation(hab, ui, WorkerOperation::NewWorkplace);
    if (!Unattended()) OfferOnlineEntry(ui);
    return result;
  }
  if (Unattended()) return CannotStartUnattended(ui, hab, kStrUserResourceNotFound);
  ShowMessage(ui, std::nullopt, std::nullopt, kStrUserResourceNotFound, 0, kErrorCancel, WA_ERROR);
  return StartResult::Ended;
}

// --- Started from the main window only -------------------------------------------------

StartResult StartUpdateConfigSys(HAB hab, Interaction& ui) {
  // No text is given, so ShowMessage loads the question by its id, and an id without text counts
  // as a refusal.
  if (ShowMessage(ui, std::nullopt, std::nullopt, kStrConfirmUpdateConfigSys, 0, kQuestion, WA_NOTE) != MBID_YES)
    return StartResult::Ended;
  // The worker takes the running profile names from the record, so the operation ends here when
  // they cannot be queried.
  if (!QueryRunningProfiles(hab, TheWorkplaceSettings())) return StartResult::Ended;
  return RunOperation(hab, ui, WorkerOperation::UpdateConfigSys);
}

StartResult StartDiscovery(HAB hab, Interaction& ui) {
  if (ShowMessage(ui, std::nullopt, std::nullopt, kStrConfirmDiscovery, 0, kQuestion, WA_NOTE) != MBID_YES)
    return StartResult::Ended;
  const StartResult result = RunOperation(hab, ui, WorkerOperation::Discovery);
  // Done whatever the result, so the list also shows workplaces found before a discovery failed.
  ui.RefreshOnlineList();
  return result;
}

StartResult StartRemoveArchiveSet(HAB hab, Interaction& ui) {
  const std::optional<ArchiveListEntry> entry = ui.SelectedArchiveEntry();
  if (!entry || entry->controlFileName.empty()) {
    ui.Alarm(WA_ERROR);
    return StartResult::Ended;
  }
  // The cut to 128 characters affects only the question; the worker gets the set's full path.
  if (!Confirm(ui, kStrConfirmDeleteArchive, entry->text.substr(0, 128), kDeleteQuestion, kNoAlarm, kEmptyCaption))
    return StartResult::Ended;
  return RunOperation(hab, ui, WorkerOperation::RemoveArchiveSet,
                      WithBackslash(ArchiveLocationOfProfile()) + entry->controlFileName);
}

StartResult StartDeleteWorkplace(HAB hab, Interaction& ui) {
  const std::optional<std::string> name = ui.SelectedOnlineWorkplace();
  if (!name) {
    ui.Alarm(WA_ERROR);
    return StartResult::Ended;
  }
  if (!Confirm(ui, kStrConfirmDeleteDesktop, *name, kDeleteQuestion, kNoAlarm, kEmptyCaption))
    return StartResult::Ended;
  // The name is passed on uncut, since the profile layer compares key names exactly and a
  // shortened one could miss its entry.
  return RunOperation(hab, ui, WorkerOperation::DeleteWorkplace, *name);
}

}  // namespace wddesk
