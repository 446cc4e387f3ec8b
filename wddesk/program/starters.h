// The eight operation starters. Each runs on the main thread: it gathers
// the operation's inputs into the WorkplaceSettings record, asks the user
// (through the Interaction; unattended runs ask nothing, or take Yes), and
// runs the operation on a worker (worker.h).
//
// Interactive and command-line runs: a starter returns when the operation
// is over and its follow-up (name dialog, list refresh) is done; the result
// is Ended. Unattended: Running once the worker runs, CouldNotStart when
// the operation could not begin (the run then ends with code 1, after the
// reason went to the log where there is one).
//
// StartBackup, StartRestore, StartSwitch and StartNewWorkplace are started
// from the command line (owner: the desktop) or the main window; the other
// four only from the main window.
#pragma once

#include "dos/os2def.h"
#include "pm/pmbase.h"
#include "worker.h"

namespace wddesk {

class Interaction;

enum class Owner { Desktop, MainWindow };

StartResult StartBackup(HAB hab, Interaction& ui, Owner owner);
StartResult StartRestore(HAB hab, Interaction& ui, Owner owner);
StartResult StartSwitch(HAB hab, Interaction& ui, Owner owner);
StartResult StartNewWorkplace(HAB hab, Interaction& ui, Owner owner);
StartResult StartUpdateConfigSys(HAB hab, Interaction& ui);
StartResult StartDiscovery(HAB hab, Interaction& ui);
StartResult StartRemoveArchiveSet(HAB hab, Interaction& ui);
StartResult StartDeleteWorkplace(HAB hab, Interaction& ui);

}  // namespace wddesk
