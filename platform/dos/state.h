// What the last system start left behind, kept in <prefix>/state.conf and
// written only by the platform (atomically): the running profile pair and
// the environment of the programs the shell starts (the SET lines of
// CONFIG.SYS), and LIBPATH.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "os2def.h"

namespace os2::dos {

struct SystemState {
  std::string userProfile;    // OS/2 path, "" when none is running
  std::string systemProfile;  // OS/2 path
  std::string libpath;        // ";"-separated OS/2 directories
  std::map<std::string, std::string> environment;  // names upper case
};

std::filesystem::path SystemStatePath(const std::filesystem::path& prefix);
// A missing state file reads as the defaults of a fresh system: PATH
// C:\OS2;C:\, LIBPATH C:\OS2\DLL;C:\ (boot drive for C), no running pair.
APIRET LoadSystemState(const std::filesystem::path& prefix, SystemState& state);
APIRET SaveSystemState(const std::filesystem::path& prefix, const SystemState& state);

// The state of this process's prefix, reread when the file changed on disk.
SystemState CurrentSystemState();
// The same without a copy, for callers that ask on every call. The same
// object while nothing changed (neither the file nor the prefix), so a
// caller may keep what it worked out from it. Within one HostWatchScope a
// thread looks once: later asks get the same answer, unless this process
// updated the state meanwhile.
std::shared_ptr<const SystemState> SharedSystemState();
APIRET UpdateSystemState(const SystemState& state);

}  // namespace os2::dos
