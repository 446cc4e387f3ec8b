// The worker threads: every operation that touches the workplace image runs
// on a thread of its own, one at a time, while the main thread keeps the
// windows (or, unattended, only waits).
//
// The thread is a std::thread with the host's default stack. The 16384
// bytes an OS/2 thread of this kind was given are below what the host's
// C++ runtime and the sanitizers need, and the engine walks directory trees
// recursively; nothing depends on the stack being small.
//
// Unattended, the worker ends the run: instead of ending the process from
// its own thread (which would skip closing the settings profile and flushing
// what the profile layer still holds), it hands the exit code to the main
// thread, which is waiting in EndOfRun(), joins the worker and shuts down.
// Seen from outside the process ends when the worker is done, code 0.
#pragma once

#include <optional>
#include <string>

#include "dos/os2def.h"
#include "exit_codes.h"
#include "pm/pmbase.h"

namespace wddesk {

class Interaction;

enum class WorkerOperation {
  Backup,            // BackupImage
  Restore,           // RestoreImage, argument: control file path
  Switch,            // SwitchWorkplace with the record's profiles
  NewWorkplace,      // CreateNewWorkplace with the record's resource files
  UpdateConfigSys,   // WriteConfigSysProfiles
  Discovery,         // DiscoverWorkplaces
  RemoveArchiveSet,  // DeleteArchiveSet, argument: control file path
  DeleteWorkplace,   // RemoveOnlineWorkplace, argument: workplace name
};

enum class StartResult {
  Ended,          // the operation is over, or it was not wanted
  Running,        // unattended: the worker runs and will end the run
  CouldNotStart,  // unattended: the run ends with code 1
};

// Runs one operation after its starter's preparation: the progress window
// (unless unattended), the worker thread, and, interactive, the modal wait
// until the window is dismissed.
StartResult RunOperation(HAB hab, Interaction& ui, WorkerOperation operation,
                         std::optional<std::string> argument = std::nullopt);

// The worker thread body: its own anchor block, the stop request cleared,
// the engine operation (8 reports "not enough memory"), the end posted to
// the progress window. Unattended, after a restore that did not fail the
// restored workplace is entered in the on-line list under its default
// name, and after a restore or a new workplace the settings profile's
// location is remembered in the now running user profile; then the run
// ends: kExitDone when the operation reported neither a failure nor an item
// error, else kExitFailed.
void RunWorker(WorkerOperation operation, std::optional<std::string> argument);

// Unattended: the main thread's wait for the worker to end the run.
// Answers the exit code.
int EndOfRun();

}  // namespace wddesk
