// Starting the shell, and the system start that leads to it.
//
// A shell start (PrfReset's restart hook, the end of a system start) takes
// the running pair as it is: objects woken from another pair are dropped,
// and when the user profile still holds PM_InstallObject entries
// ("title;class;location" -> setup string) their objects are created: the
// WPDesktop entry first, as the directory named after its title at "?:\"
// (the boot drive's root) with object ID <WP_DESKTOP>, then the others in
// the order of the profile (CO_UPDATEIFEXISTS, so an interrupted start can
// be run again); then the entries are removed. An entry that fails is
// reported on stderr and removed too, as the shell does.
//
// The system start (os2ctl boot) reads the boot drive's \CONFIG.SYS: the
// SET lines become the environment of the programs started (SET USER_INI
// and SET SYSTEM_INI name the running pair), LIBPATH the module path; the
// RUN= lines are then run in order (synchronously, through DosExecPgm:
// XCOPY copying a workplace's profiles before they are used), and the
// shell starts.
//
// The platform library registers both at load: the restart hook with the
// profile layer, and a provisioning step after the profiles' that boots a
// new system, so os2ctl init ends with C:\Desktop and its objects.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dos/os2def.h"

namespace os2::wps {

struct StartReport {
  std::vector<std::string> ran;      // RUN= lines, with their exit codes
  std::vector<std::string> created;  // "title (class) handle"
  std::vector<std::string> failed;   // install entries that failed
};

// TRUE when the shell is up on the running pair (the desktop exists).
BOOL StartShell(StartReport* report = nullptr);
// NO_ERROR, or the error reading CONFIG.SYS / saving the system state.
APIRET BootSystem(StartReport* report = nullptr);
void RegisterShellStart();

}  // namespace os2::wps
