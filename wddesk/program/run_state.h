// The run state of one WDDESK process: what the command line asked for and
// what the start-up sequence found, held in one process-wide object.
//
// The main thread writes it during start-up and before it starts a worker;
// a worker only reads it (the thread's creation orders those writes before
// the worker's reads). The stop request, the progress window and the
// station name live with the progress reporting (engine/progress.h), since
// the engine reads them too.
#pragma once

#include <optional>
#include <string>

#include "dos/os2def.h"
#include "settings/settings_profile.h"

namespace wddesk {

enum class Operation { None, Backup, Restore, Switch, NewWorkplace };

// Asked for beside (and instead of) an operation; none of them changes
// anything.
enum class Inquiry { None, Help, Version, List, Verify };

struct RunState {
  char bootDrive[3] = {'C', ':', '\0'};
  BOOL unattended = 0;  // /NOPROMPT; cleared before the main window opens
  BOOL showLogo = 1;    // cleared by /NOLOGO and /NOPROMPT
  Operation operation = Operation::None;  // the last operation switch wins
  Inquiry inquiry = Inquiry::None;
  ULONG verifyGeneration = 0;  // /VERIFY=n, 0 the newest set

  // Values from the command line (or an on-line workplace) waiting for the
  // reset and create dialogs.
  std::optional<std::string> pendingUserProfile;
  std::optional<std::string> pendingSystemProfile;
  std::optional<std::string> pendingDesktopDirectory;
  std::optional<std::string> pendingUserResourceFile;
  std::optional<std::string> pendingSystemResourceFile;

  std::string workplaceName;        // at most kWorkplaceNameSize characters
  std::string settingsProfilePath;  // as the lookup found it
  std::string versionLine;          // "Version 1.20 May 24 1996"
};

RunState& TheRunState();

}  // namespace wddesk
