// Switch icons: program objects on the desktop that switch to one on-line
// workplace unattended.
//
// The icon runs this program from its OS/2 path: the program file's own
// when it lies on an emulated drive (an installed copy, whose launcher names
// itself), else \OS2\WDDESK.EXE on the boot drive, a launcher of this
// executable made when missing (as the system's MAKEINI.EXE is one of the
// makeini tool). Its picture is DESKTOP.ICO beside the program.
//
// Its parameters carry /KEEPCONFIG: the switch leaves CONFIG.SYS alone for
// that run only and UpdateConfigSys stays as the user set it (the lasting
// /NOUPDATE once used here turned CONFIG.SYS updating off for good).
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "settings/settings_profile.h"

namespace wddesk::windows {

// The OS/2 path a switch icon starts; the launcher is made when needed.
// Empty when neither exists nor can be made.
std::string SwitchProgramPath();
// "EXENAME=...;PARAMETERS=/SWITCH /USR=... /SYS=... /NOPROMPT /KEEPCONFIG;ICONFILE=...;"
std::string SwitchIconSetup(std::string_view program, const OnlineWorkplace& workplace);
// The icon titled `name` in <WP_DESKTOP>, updated when it exists. FALSE when
// it could not be made.
BOOL CreateSwitchIconObject(std::string_view name, const OnlineWorkplace& workplace);

}  // namespace wddesk::windows
