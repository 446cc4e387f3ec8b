// Making a workplace the running one: at once, by restarting the Workplace
// Shell on another profile pair (PrfReset), and for every later system
// start, by rewriting the profile lines of the boot drive's CONFIG.SYS
// (config_sys.h).
//
// All three work on the process-wide WorkplaceSettings record.
#pragma once

#include <optional>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// Profile entries the shell would act on at its next start, cleared before
// any restart.
inline constexpr char kRunningObjectsApplication[] = "FolderWorkareaRunningObjects";  // system profiles
inline constexpr char kRestartApplication[] = "PM_Workplace:Restart";                 // user profiles

// Switches to the given pair; an omitted profile is the record's. Records
// the running pair as the previous one, makes both names full paths (a
// name that cannot be resolved is reported, 163 with its error, and
// nothing is switched: putting the running profile of its kind in its
// place would report a switch that did not happen), refuses a user profile
// that CheckUserProfile rejects, stores the targets in the record, clears
// the restart entries and resets the shell.
// Results: 1 when the shell was reset (CONFIG.SYS then rewritten when
// updateConfigSys is set); 1 also when a profile is missing or the user
// profile is not valid, nothing being switched; otherwise 0, or the error
// of resolving a profile's full name; 8 when memory runs out.
// A PrfReset that fails is reported (274) in place of "Completed Workplace
// Reset", and CONFIG.SYS is left alone.
ULONG SwitchWorkplace(HAB hab, std::optional<std::string_view> userProfile,
                      std::optional<std::string_view> systemProfile);

// Writes the record's user and system profile into CONFIG.SYS. 0, 5 when
// CONFIG.SYS or the temporary file cannot be opened, the error of the final
// rename, 8 when memory runs out; a failure is reported (161 or 163).
APIRET WriteConfigSysProfiles();

// Deletes FolderWorkareaRunningObjects from the running and the target
// system profile, then PM_Workplace:Restart from the running and the target
// user profile. A target that is not there, or cannot be opened, is
// skipped (opening it would create an empty profile where there was none).
void PrepareShellRestart(HAB hab, std::string_view targetUserProfile, std::string_view targetSystemProfile);

}  // namespace wddesk
