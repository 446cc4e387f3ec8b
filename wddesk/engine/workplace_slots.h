// Workplace slots on the boot drive: where a restored or new workplace goes.
// A slot is a desktop directory, a user profile and a system profile.
//
// Candidates, in order:
//  1. the default slot (C:\Desktop, C:\OS2\OS2.INI, C:\OS2\OS2SYS.INI on
//     the boot drive), once, when reuseDefaultNames is set and the running
//     slot uses none of its three names;
//  2. the image's own slot (the record's desktopDirectory, userProfile and
//     systemProfile), once;
//  3. generated slots 0 .. maxWorkplaces - 1: the image slot's names with
//     the file name part replaced by "Desktop", "OS2" and "OS2SYS" and the
//     slot digit in base 36 ("0".."9", "a".."z").
// A candidate sharing a name with the running slot (the record's previous
// names) is skipped, and so is one sharing a profile with the pair
// CONFIG.SYS names for the next system start (config_sys.h), which can
// differ from the running one: emptying that slot would leave a machine
// crashed during the restore to start on profiles deleted or half written. The image's own slot is taken as it is; another one
// is taken when none of its members exists; otherwise the occupied
// candidate whose newest member is oldest is kept and taken when the
// candidates run out. An occupied slot is emptied before it is handed out
// (deletion errors are not reported: the restore writes over what is left).
//
// With `create` (a restore), the desktop directory is made (names converted
// for its file system), the shell asked for its object, and the directory
// removed again; the shell keeps the handle it gave. If the shell gives
// none (it is down, or the directory could not be made), the image's own
// slot is taken instead and emptied, except members the running slot also
// has.
//
// CONFIG.SYS copies: CONFIG.WD0 .. CONFIG.WD9 in the boot drive's root.
//
// All of it works on the process-wide WorkplaceSettings record and reports
// with its operation anchor.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

inline constexpr ULONG kConfigCopies = 10;

struct WorkplaceSlot {
  std::string desktopDirectory;
  std::string userProfile;
  std::string systemProfile;
};

// The default slot on the boot drive.
WorkplaceSlot DefaultSlot();
// Generated slot `number` (0..35) beside the names of `image`.
WorkplaceSlot GeneratedSlot(const WorkplaceSlot& image, ULONG number);
// "0".."9", "a".."z".
char SlotDigit(ULONG number);

// 0 when a slot was chosen (and, when occupied, emptied);
// ERROR_CANNOT_MAKE when every candidate is the running slot; with
// `create`, the error that kept the shell from recording the new desktop
// (ERROR_DISK_FULL when the drive has no room for its handle).
APIRET ChooseWorkplaceSlot(std::string& desktopDirectory, std::string& userProfile, std::string& systemProfile,
                           BOOL create);

// The name the current CONFIG.SYS is saved under before a restore replaces
// it: the first CONFIG.WDn that does not exist, else the one written
// longest ago (the first among equals). 0, or the last error of looking
// when none could be chosen.
APIRET ChooseConfigCopy(std::string& name);

// After a restore (cleanupAfterRestore): deletes the previous user
// profile, system profile and desktop tree, each only when it differs from
// the new workplace's, and forgets each one deleted. 0 or the last error.
APIRET RemovePreviousWorkplace(HAB hab);

}  // namespace wddesk
