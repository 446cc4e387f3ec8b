#include "worker.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "dos/os2err.h"
#include "engine/archive_store.h"
#include "engine/image_backup.h"
#include "engine/image_restore.h"
#include "engine/online_workplaces.h"
#include "engine/progress.h"
#include "engine/strings.h"
#include "engine/workplace_switch.h"
#include "engine/new_workplace.h"
#include "interaction.h"
#include "run_state.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"

namespace wddesk {

namespace {

// The one worker of the process and the end of an unattended run.
struct WorkerSlot {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable ended;
  bool runEnded = false;
  int exitCode = 0;
};

WorkerSlot& Slot() {
  static WorkerSlot slot;
  return slot;
}

void EndRun(int exitCode) {
  WorkerSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.runEnded = true;
  slot.exitCode = exitCode;
  slot.ended.notify_all();
}

ULONG CallEngine(WorkerOperation operation, HAB hab, const std::optional<std::string>& argument) {
  WorkplaceSettings& settings = TheWorkplaceSettings();
  const std::string_view text = argument ? std::string_view(*argument) : std::string_view();
  switch (operation) {
    case WorkerOperation::Backup: return BackupImage(settings, hab);
    case WorkerOperation::Restore: return RestoreImage(hab, text);
    case WorkerOperation::Switch: return SwitchWorkplace(hab, std::nullopt, std::nullopt);
    case WorkerOperation::NewWorkplace: return CreateNewWorkplace(hab, std::nullopt, std::nullopt);
    case WorkerOperation::UpdateConfigSys: return WriteConfigSysProfiles();
    case WorkerOperation::Discovery: return DiscoverWorkplaces(hab);
    case WorkerOperation::RemoveArchiveSet: return DeleteArchiveSet(settings, hab, text);
    case WorkerOperation::DeleteWorkplace: return RemoveOnlineWorkplace(hab, text);
  }
  return ERROR_INVALID_FUNCTION;
}

// What an unattended run does once the operation has returned, in place of
// the name dialog of an interactive one. A restore that failed made no
// workplace to enter.
void FinishUnattended(WorkerOperation operation) {
  if (operation == WorkerOperation::Restore && CurrentOperationTally().failures == 0)
    WriteOnlineWorkplace(TheWorkplaceSettings(), std::nullopt);
  if (operation == WorkerOperation::Restore || operation == WorkerOperation::NewWorkplace)
    RememberSettingsProfile(TheRunState().settingsProfilePath);
}

bool StartThread(WorkerOperation operation, std::optional<std::string> argument) {
  WorkerSlot& slot = Slot();
  if (slot.thread.joinable()) slot.thread.join();
  try {
    slot.thread = std::thread(RunWorker, operation, std::move(argument));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// A backup's result is its own verdict; the other operations answer codes
// that do not tell success (a switch answers 1 either way), so what they
// reported decides.
int ExitCodeOf(WorkerOperation operation, ULONG result) {
  if (operation == WorkerOperation::Backup && result != NO_ERROR) return kExitFailed;
  if (result == ERROR_NOT_ENOUGH_MEMORY) return kExitFailed;
  return CurrentOperationTally().Complete() ? kExitDone : kExitFailed;
}

void JoinWorker() {
  WorkerSlot& slot = Slot();
  if (slot.thread.joinable()) slot.thread.join();
}

}  // namespace

void RunWorker(WorkerOperation operation, std::optional<std::string> argument) {
  const BOOL unattended = TheRunState().unattended;
  const HAB hab = WinInitialize(0);
  ClearStopRequest();
  ClearOperationTally();
  const ULONG result = CallEngine(operation, hab, argument);
  if (result == ERROR_NOT_ENOUGH_MEMORY) ReportProgress(hab, std::nullopt, kStrNotEnoughMemory);
  if (!unattended)
    if (ProgressQueue* window = ProgressWindow()) window->Post({WM_PROGRESS_DONE, {}});
  WinTerminate(hab);
  argument.reset();
  if (!unattended) return;
  FinishUnattended(operation);
  EndRun(ExitCodeOf(operation, result));
}

StartResult RunOperation(HAB, Interaction& ui, WorkerOperation operation, std::optional<std::string> argument) {
  const BOOL unattended = TheRunState().unattended;
  ProgressQueue* window = unattended ? nullptr : ui.OpenProgressWindow();
  SetProgressWindow(window);
  const bool created = StartThread(operation, std::move(argument));
  if (unattended) return created ? StartResult::Running : StartResult::CouldNotStart;

  if (!created && window) window->Post({WM_PROGRESS_DONE, {}});
  if (window) ui.RunProgressWindow(*window);
  // The window can be dismissed only after the worker's last post, so this
  // waits for no more than the worker's own end.
  JoinWorker();
  if (window) ui.DestroyProgressWindow();
  SetProgressWindow(nullptr);
  return StartResult::Ended;
}

int EndOfRun() {
  WorkerSlot& slot = Slot();
  int exitCode = 0;
  {
    std::unique_lock lock(slot.mutex);
    slot.ended.wait(lock, [&] { return slot.runEnded; });
    exitCode = slot.exitCode;
  }
  JoinWorker();
  return exitCode;
}

}  // namespace wddesk
