// Which paths the engine may delete or take from an archive set.
//
// A restore, a clean-up after one and the removal of an on-line workplace
// delete whole directory trees; the paths come from control files (which
// any station sharing a LAN archive can write), the on-line list and the
// profiles. So a tree is deleted only when it is a workplace's desktop
// folder: named as the slots name them ("Desktop", "Desktop0" ... "Desktopz"),
// or named as a desktop directory by the on-line list or the running
// workplace. Even then never a drive root, nor a directory that holds a
// running profile, the boot drive's CONFIG.SYS, the system directory or the
// archive location.
//
// The same kinds of path are what a control file's header may name:
// PlausibleDesktopPath / PlausibleProfilePath refuse the rest, so that a
// planted or damaged set is refused before anything changes.
#pragma once

#include <cstddef>
#include <string_view>

#include "dos/os2def.h"

namespace wddesk {

// A full path shorter than `limit`: drive letter, colon, backslash and at
// least one component, each a name (no "." or "..", no wildcards, no empty
// component). Desktops and profiles fit the system's path buffers; paths
// inside a desktop tree may be longer.
bool IsFullComponentPath(std::string_view path, size_t limit = CCHMAXPATH);

// A path that may hold a desktop tree: a full path that holds none of the
// protected things above (and is none of them).
bool PlausibleDesktopPath(std::string_view path);

// A path that may name a profile file: a full path with the extension
// ".INI" that is not the boot drive's CONFIG.SYS.
bool PlausibleProfilePath(std::string_view path);

// 0 when `directory` may be deleted as a workplace's desktop folder, else
// ERROR_ACCESS_DENIED (the caller reports it and deletes nothing).
APIRET CheckDesktopMayBeDeleted(std::string_view directory);

// DeleteTree (file_utilities.h) after CheckDesktopMayBeDeleted.
APIRET DeleteDesktopTree(std::string_view directory);

// DeleteFiles (file_utilities.h) of one profile file: only a plausible
// profile path (so never a wildcard) that is not a running profile;
// ERROR_ACCESS_DENIED otherwise.
APIRET DeleteProfileFile(std::string_view profile);

}  // namespace wddesk
