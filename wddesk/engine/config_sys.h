// The SET USER_INI and SET SYSTEM_INI lines of CONFIG.SYS, which name the
// profile pair every later system start runs on.
//
// A line is taken after its leading blanks and an optional "SET" (any case)
// with the blanks behind it; the rest is matched against USER_INI,
// SYSTEM_INI and RESTARTOBJECTS (case ignored, delimiters blank, "=",
// tab). A USER_INI or SYSTEM_INI line becomes "SET USER_INI=<profile>" or
// "SET SYSTEM_INI=<profile>" when that profile is given; every other line,
// "REM SET USER_INI=..." among them, is kept as it was, in its place. When
// no RESTARTOBJECTS line is there, "SET RESTARTOBJECTS=STARTUPFOLDERSONLY"
// is appended, and once there it stays with whatever value it has. A file
// without profile lines gets none added. Every line is written with CR LF.
//
// The file is replaced in one step: the new text goes to \KSIMGCFG.TMP on
// the boot drive, which is then renamed over CONFIG.SYS. If anything fails
// before the rename is done, CONFIG.SYS is left exactly as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace wddesk {

inline constexpr char kConfigSysName[] = "\\CONFIG.SYS";
inline constexpr char kConfigSysTemporaryName[] = "\\KSIMGCFG.TMP";
inline constexpr char kRestartObjectsLine[] = "SET RESTARTOBJECTS=STARTUPFOLDERSONLY";

// What a CONFIG.SYS line says once its leading blanks and an optional "SET"
// (any case) with the blanks behind it are passed over.
std::string_view ConfigSysStatement(std::string_view line);

// The new text of a CONFIG.SYS; an empty profile name leaves its lines alone.
std::string RewriteProfileLines(std::string_view configSys, std::string_view userProfile,
                                std::string_view systemProfile);

// The profile pair the boot drive's CONFIG.SYS names for the next system
// start: the values of its USER_INI and SYSTEM_INI lines (the last of
// each, as a system start takes them); empty where there is no such line
// or no CONFIG.SYS.
struct BootProfiles {
  std::string userProfile;
  std::string systemProfile;
};
BootProfiles ReadBootProfiles();
// The same of a CONFIG.SYS text.
BootProfiles BootProfilesOf(std::string_view configSys);

// Rewrites the boot drive's CONFIG.SYS as above. 0; 5 when CONFIG.SYS
// cannot be read or the temporary file cannot be written; otherwise the
// error of putting the new file in place (the temporary file is then
// removed again).
APIRET ReplaceConfigSysProfiles(std::string_view userProfile, std::string_view systemProfile);

// Puts `newText` in place as the boot drive's CONFIG.SYS in one step (by way
// of the temporary file, as above): 0, ERROR_ACCESS_DENIED when the
// temporary file cannot be written, or the rename's error; CONFIG.SYS is
// then left as it was.
APIRET ReplaceConfigSysText(std::string_view newText);

// Test seam: the step that renames the temporary file over CONFIG.SYS
// (os2::dos::ReplaceFile when none is set), so a test can make it fail.
using ConfigSysRenameStep = std::function<APIRET(std::string_view temporary, std::string_view configSys)>;
void SetConfigSysRenameStep(ConfigSysRenameStep step);

}  // namespace wddesk
