// Making a new prefix: system.conf, the drive folders, C:\CONFIG.SYS, the
// default desktop's resource scripts C:\OS2\INI.RC and C:\OS2\INISYS.RC and
// the system programs on C:\OS2 (launchers of the project's own tools).
// Existing files are left as they are, so provisioning twice changes nothing.
#pragma once

#include <filesystem>

#include "os2def.h"

namespace os2::dos {

// The folder holding the project's own tools (os2ctl, makeini, xcopy): the
// folder of the running program when it holds them, else WENDARO_BIN_DIR.
std::filesystem::path ToolDirectory();

// The drive layer's part: system.conf, drive folders, system files.
APIRET ProvisionPrefix(const std::filesystem::path& prefix);
// The whole of os2ctl init: ProvisionPrefix, then (with this process's
// prefix pointed at it) the hook the layers above registered (prefix.h),
// which builds the profiles and starts the system.
APIRET ProvisionSystem(const std::filesystem::path& prefix);

}  // namespace os2::dos
