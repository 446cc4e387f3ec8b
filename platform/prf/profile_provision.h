// The profile layer's part of making a new system: the boot drive's
// \OS2\OS2.INI is built from \OS2\INI.RC and \OS2\OS2SYS.INI from
// \OS2\INISYS.RC (by MAKEINI) when they do not exist yet, and they become
// the running pair when none is running.
//
// A static object of the platform library calls RegisterProfileProvisioning
// when the library loads, so the default prefix gets its profiles on first
// use and os2ctl init through ProvisionSystem. The hook runs a hook that
// was registered before it afterwards; a layer registering later should do
// the same with this one (or call ProvisionProfiles itself).
#pragma once

#include <filesystem>

#include "dos/os2def.h"

namespace os2::prf {

// Expects this process's prefix to be `prefix`. NO_ERROR, or the first
// error of the system state update (a profile MAKEINI could not build is
// reported on stderr and left to be created empty on first use).
APIRET ProvisionProfiles(const std::filesystem::path& prefix);
void RegisterProfileProvisioning();

}  // namespace os2::prf
