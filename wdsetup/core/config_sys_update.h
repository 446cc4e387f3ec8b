// The installer's CONFIG.SYS lines: the DLL, BIN and HELP directories in
// front of LIBPATH, PATH and HELP, RESTARTOBJECTS and WDPINI, and, while
// DLLs wait in TEMP, the two restart lines that finish the installation at
// the next system start.
//
// CONFIG.SYS is replaced in one step (as WDDESK's switch replaces it), so
// no failure or crash leaves the machine without one. \CONFIG.KSY, the
// copy the second restart line puts back, is written before: it holds the
// new text without the restart lines. Lines of any length are kept whole.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "install_paths.h"

namespace wdsetup {

inline constexpr char kConfigKsyName[] = "\\CONFIG.KSY";

struct RestartLines {
  std::string copyDlls;       // RUN=\OS2\XCOPY.EXE <target>\TEMP\*.DLL <target>\DLL
  std::string restoreConfig;  // RUN=\OS2\XCOPY.EXE C:\CONFIG.KSY C:\CONFIG.SYS
};
RestartLines ComposeRestartLines(const InstallPaths& paths);

// Whether the first LIBPATH line's value, in upper case, holds the DLL
// directory (false when there is no LIBPATH line).
bool LibpathHolds(std::string_view configSys, std::string_view dllDirectory);

// The new CONFIG.SYS text (CR LF line ends): every line rewritten by the
// rules above, the restart lines dropped, missing RESTARTOBJECTS and WDPINI
// lines appended, and the restart lines appended when DLLs are waiting.
std::string RewriteConfigSys(std::string_view configSys, const InstallPaths& paths, bool dllsWaiting);
// The text without the lines that begin with a restart line.
std::string WithoutRestartLines(std::string_view configSys, const RestartLines& lines);

// Rewrites the boot drive's CONFIG.SYS: 0, or 1 when it cannot be read,
// \CONFIG.KSY cannot be written or the new CONFIG.SYS cannot be put in
// place (CONFIG.SYS is then as it was).
ULONG UpdateConfigSys(const InstallPaths& paths, bool dllsWaiting);

}  // namespace wdsetup
