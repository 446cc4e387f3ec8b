#include "workplace_switch.h"

#include <new>
#include <string>

#include "config_sys.h"
#include "dos/dos.h"
#include "online_workplaces.h"
#include "operation_report.h"
#include "path_names.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"
#include "workplace_profiles.h"

namespace wddesk {
namespace {

// Deletes one application of a profile opened by path, when the file is
// there to be opened.
void DeleteApplicationOf(HAB hab, std::string_view path, PCSZ application) {
  if (path.empty() || !PathExists(path)) return;
  const std::string name(path);
  HINI hini = PrfOpenProfile(hab, name.c_str());
  if (hini == 0) return;
  PrfWriteProfileData(hini, application, nullptr, nullptr, 0);
  PrfCloseProfile(hini);
}

// The full name of an existing profile file; a path that names none is
// reported with its error.
bool ResolveProfile(HAB hab, const std::string& path, std::string& full) {
  APIRET rc = FullPathName(path, full);
  if (rc == NO_ERROR && !PathExists(full)) rc = ERROR_FILE_NOT_FOUND;
  if (rc == NO_ERROR) return true;
  Report(hab, kStrProfileNotUsable, {path, std::to_string(rc)});
  return false;
}

ULONG Switch(HAB hab, std::optional<std::string_view> userProfile, std::optional<std::string_view> systemProfile) {
  WorkplaceSettings& settings = TheWorkplaceSettings();
  Report(hab, kStrRestartingShell);
  std::string user(userProfile.value_or(settings.UserProfile().value_or("")));
  std::string system(systemProfile.value_or(settings.SystemProfile().value_or("")));
  if (user.empty() || system.empty()) return 1;

  const ProfilePair running = RunningProfilePair(hab);
  settings.SetPreviousUserProfile(running.user);
  settings.SetPreviousSystemProfile(running.system);
  Report(hab, kStrOldUserProfile, {running.user});
  Report(hab, kStrOldSystemProfile, {running.system});

  // Profiles that cannot be found end the switch before anything changes:
  // going on would restart the running pair and call that a switch.
  ProfilePair target;
  if (!ResolveProfile(hab, user, target.user) || !ResolveProfile(hab, system, target.system)) return 1;
  Report(hab, kStrCheckingUserProfile);
  const ULONG check = CheckUserProfile(hab, target.user);
  if (check == kCheckOutOfMemory) return ERROR_NOT_ENOUGH_MEMORY;
  if (check != kUsableUserProfile) {
    Report(hab, kStrInvalidUserProfile);
    return 1;
  }

  settings.SetUserProfile(target.user);
  settings.SetSystemProfile(target.system);
  Report(hab, kStrNewUserProfile, {target.user});
  Report(hab, kStrNewSystemProfile, {target.system});
  PrepareShellRestart(hab, target.user, target.system);

  Report(hab, kStrRestartingWorkplaceShell);
  PRFPROFILE names{static_cast<ULONG>(target.user.size() + 1), target.user.data(),
                   static_cast<ULONG>(target.system.size() + 1), target.system.data()};
  if (!PrfReset(hab, &names)) {
    ReportResetFailure(hab);
    return 0;
  }
  if (settings.UpdateConfigSys()) WriteConfigSysProfiles();
  Report(hab, kStrCompletedReset);
  return 1;
}

}  // namespace

ULONG SwitchWorkplace(HAB hab, std::optional<std::string_view> userProfile,
                      std::optional<std::string_view> systemProfile) {
  try {
    return Switch(hab, userProfile, systemProfile);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET WriteConfigSysProfiles() {
  try {
    const WorkplaceSettings& settings = TheWorkplaceSettings();
    Report(settings.OperationAnchor(), kStrUpdating, {OnBootDrive(kConfigSysName)});
    const APIRET rc =
        ReplaceConfigSysProfiles(settings.UserProfile().value_or(""), settings.SystemProfile().value_or(""));
    // The next system start would not find the workplace: the operation
    // did not do what it was asked.
    if (rc != NO_ERROR) ReportOperationFailure(settings.OperationAnchor(), rc);
    return rc;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

void PrepareShellRestart(HAB hab, std::string_view targetUserProfile, std::string_view targetSystemProfile) {
  PrfWriteProfileData(HINI_SYSTEMPROFILE, kRunningObjectsApplication, nullptr, nullptr, 0);
  DeleteApplicationOf(hab, targetSystemProfile, kRunningObjectsApplication);
  PrfWriteProfileData(HINI_USERPROFILE, kRestartApplication, nullptr, nullptr, 0);
  DeleteApplicationOf(hab, targetUserProfile, kRestartApplication);
}

}  // namespace wddesk
