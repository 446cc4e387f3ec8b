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

  ULONG result = 0;
  ProfilePair target{running.user, running.system};
  if (APIRET rc = FullPathName(user, target.user)) {
    result = rc;
  } else {
    Report(hab, kStrCheckingUserProfile);
    const ULONG check = CheckUserProfile(hab, target.user);
    if (check == kCheckOutOfMemory) return ERROR_NOT_ENOUGH_MEMORY;
    if (check != kUsableUserProfile) {
      Report(hab, kStrInvalidUserProfile);
      return 1;
    }
  }
  FullPathName(system, target.system);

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
    return result;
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
