// The running workplace as the windows show it: the running pair of
// profiles and the desktop directory of the running shell.
#pragma once

#include <string>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk::windows {

struct RunningProfiles {
  std::string user;
  std::string system;
};

// Empty names when the query fails.
RunningProfiles QueryRunningProfiles(HAB hab = 0);
// Empty when the shell's desktop cannot be found.
std::string QueryRunningDesktop();

}  // namespace wddesk::windows
