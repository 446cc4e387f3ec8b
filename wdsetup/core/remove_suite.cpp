#include <string>

#include "class_registry.h"
#include "dos/dos.h"
#include "install_suite.h"
#include "pm/pmbase.h"
#include "prf/prf.h"
#include "setup_messages.h"
#include "wps/winobject_api.h"

namespace wdsetup {
namespace {

constexpr ULONG kShellReloadWait = 30000;  // ms

// The percentage of a removal message of entry j among n.
ULONG BeforeDeregistering(size_t j, size_t n) { return static_cast<ULONG>((200 * j + 100) / (2 * n)); }
ULONG AfterDeregistering(size_t j, size_t n) { return static_cast<ULONG>((200 * j + 200) / (2 * n)); }

// Step 1: TRUE when a replacement was undone and the shell must reload.
bool UndoReplacements(const SetupRun& run, HAB hab) {
  bool reload = false;
  const size_t n = run.classes.size();
  for (size_t j = 0; j < n; ++j) {
    const ClassEntry& entry = run.classes[j];
    if (!entry.replace || !ClassIsRegistered(entry.className)) continue;
    if (WinReplaceObjectClass(entry.replacedClass, entry.className, FALSE))
      reload = true;
    else
      ReportProgress(run.report, Message(kReplaceFailed, WinGetLastError(hab), entry.className),
                     BeforeDeregistering(j, n));
  }
  return reload;
}

// Step 2: the shell restarts on the profiles it already runs on.
void ReloadShell(const SetupRun& run, HAB hab) {
  if (run.versionMajor == 20 && run.versionMinor == 0) {
    ReportProgress(run.report, Message(kShutdownThenRemove), 0);
    return;
  }
  char user[260] = {};
  char system[260] = {};
  PRFPROFILE profiles{sizeof user, user, sizeof system, system};
  if (!PrfQueryProfile(hab, &profiles)) return;
  if (PrfReset(hab, &profiles)) DosSleep(kShellReloadWait);
}

// Step 3.
void DeregisterClasses(const SetupRun& run, HAB hab) {
  const size_t n = run.classes.size();
  for (size_t j = 0; j < n; ++j) {
    const ClassEntry& entry = run.classes[j];
    if (!ClassIsRegistered(entry.className)) continue;
    ReportProgress(run.report, Message(kDeregistering, entry.className), BeforeDeregistering(j, n));
    if (!WinDeregisterObjectClass(entry.className))
      ReportProgress(run.report, Message(kDeregisterFailed, WinGetLastError(hab), entry.className),
                     AfterDeregistering(j, n));
  }
}

}  // namespace

SetupOutcome RemoveSuite(const SetupRun& run) {
  const HAB hab = WinInitialize(0);
  if (UndoReplacements(run, hab)) ReloadShell(run, hab);
  DeregisterClasses(run, hab);
  ReportFinished(run.report);
  if (hab) WinTerminate(hab);
  return SetupOutcome::Completed;
}

}  // namespace wdsetup
