#include "running_workplace.h"

#include "engine/object_handles.h"
#include "prf/prf.h"
#include "settings/settings_profile.h"

namespace wddesk::windows {

RunningProfiles QueryRunningProfiles(HAB hab) {
  char user[kSettingsPathSize] = {};
  char system[kSettingsPathSize] = {};
  PRFPROFILE profiles{sizeof user, user, sizeof system, system};
  if (!PrfQueryProfile(hab, &profiles)) return {};
  return {user, system};
}

std::string QueryRunningDesktop() {
  char desktop[kSettingsPathSize] = {};
  ULONG size = sizeof desktop;
  if (QueryDesktopDirectory(&size, desktop) == 0) return {};
  return desktop;
}

}  // namespace wddesk::windows
