// On-line workplaces: workplaces whose profiles and desktop lie on the boot
// drive, listed by name in the settings profile ("Desktops"). The test
// whether a profile can serve as a user profile, the removal of a listed
// workplace's files, and discovery, which finds workplaces in the
// generated slots (workplace_slots.h) and in the default names that the
// list does not know yet and enters them.
#pragma once

#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// Results of CheckUserProfile.
inline constexpr ULONG kUsableUserProfile = 0;
inline constexpr ULONG kNotAUserProfile = 3;
inline constexpr ULONG kCheckOutOfMemory = 4;

// Usable when PM_Workplace:Location holds "<WP_DESKTOP>" (at least 4
// bytes), or when a PM_InstallObject key reads "title;WPDesktop;location"
// (the desktop is made at the first start). A profile that cannot be opened
// is not rejected; one that does not exist is not opened (and so not
// created) and counts the same.
ULONG CheckUserProfile(HAB hab, std::string_view profile);

// Deletes the named workplace's user profile, system profile and desktop
// tree, each unless it is the running one ("in use by the active
// workplace"). When the running desktop cannot be resolved, the desktop of
// a workplace that shares a running profile counts as in use. The list
// entry stays. 0, the last error, or ERROR_FILE_NOT_FOUND for a name the
// list does not hold (nothing is deleted then).
APIRET RemoveOnlineWorkplace(HAB hab, std::string_view name);

// Looks at the 36 generated slots beside the running profiles, then at the
// default names, and enters or updates every workplace whose two profiles
// and desktop directory exist. A new entry is named after the desktop
// directory without its extension (C:\Desktop3: Desktop3); a listed pair
// whose desktop moved keeps its name. Polls the stop request once per candidate;
// never deletes anything. 0, or 8 when memory runs out.
APIRET DiscoverWorkplaces(HAB hab);

}  // namespace wddesk
