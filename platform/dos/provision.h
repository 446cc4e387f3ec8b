// Making a new prefix: system.conf, the drive folders, C:\CONFIG.SYS, the
// default desktop's resource scripts C:\OS2\INI.RC and C:\OS2\INISYS.RC and
// the system programs on C:\OS2 (launchers of the project's own tools).
// Existing files are left as they are, so provisioning twice changes nothing.
//
// What a new boot drive holds:
//   \CONFIG.SYS, \AUTOEXEC.BAT  with SET USER_INI=, SET SYSTEM_INI=, LIBPATH=,
//                               SET PATH=, SET HELP= ... for the boot drive
//   \OS2, \OS2\DLL, \OS2\HELP, \OS2\SYSTEM
//   \OS2\INI.RC     CODEPAGE 850, then two STRINGTABLE REPLACEMODE blocks:
//                   the first holds the WPDesktop entry ("Desktop;WPDesktop;
//                   ?:\\", OBJECTID=<WP_DESKTOP>) first and the settings of
//                   a new user profile, the second the default objects
//                   (<WP_OS2SYS>, <WP_DRIVES>, <WP_PROGRAMS> ...). So a
//                   desktop resource file made from it can drop the second
//                   block's objects and keep everything else.
//   \OS2\INISYS.RC  the system profile's settings (spooler, fonts, display)
//   \OS2\MAKEINI.EXE, \OS2\XCOPY.EXE, \OS2\E.EXE, \OS2\VIEW.EXE
//                   host scripts: exec '<tools>/makeini' "$@" (xcopy, e, view)
// The launchers name the tool folder of the os2ctl that made them; a prefix
// that outlives its build keeps pointing there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "os2def.h"

namespace os2::dos {

// The folder holding the project's own tools (os2ctl, makeini, xcopy, e,
// view): the folder of the running program when it holds them, else
// WENDARO_BIN_DIR.
std::filesystem::path ToolDirectory();

// The text of a system program on an emulated drive that hands its
// arguments to a host program (a "#!/bin/sh" script; the path quoted).
std::string LauncherScript(const std::filesystem::path& program);

// The drive layer's part: system.conf, drive folders, system files. When
// `made` is given, one line is added to it for everything that was new
// ("prefix /host/dir", "drive C: /host/dir HPFS", "C:\CONFIG.SYS"...).
// C:\CONFIG.SYS, INI.RC and INISYS.RC name the boot drive of system.conf;
// text files have CR LF line ends. Errors: 15 when the boot drive is not
// mapped, else the host's error for the first file that could not be made.
APIRET ProvisionPrefix(const std::filesystem::path& prefix,
                       std::vector<std::string>* made = nullptr);
// The whole of os2ctl init: ProvisionPrefix, then (with this process's
// prefix pointed at it: OS2_PREFIX set, system and current directories
// reread) the hook the layers above registered (prefix.h), which builds the
// profiles and starts the system.
APIRET ProvisionSystem(const std::filesystem::path& prefix,
                       std::vector<std::string>* made = nullptr);

}  // namespace os2::dos
