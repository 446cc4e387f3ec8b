#include "new_workplace.h"

#include <new>
#include <span>

#include "desktop_resource_file.h"
#include "dos/dos.h"
#include "file_utilities.h"
#include "object_handles.h"
#include "online_workplaces.h"
#include "operation_report.h"
#include "path_names.h"
#include "prf/prf.h"
#include "progress.h"
#include "settings/workplace_settings.h"
#include "workplace_profiles.h"
#include "workplace_slots.h"
#include "workplace_switch.h"

namespace wddesk {
namespace {

class NewWorkplace {
 public:
  explicit NewWorkplace(HAB hab) : settings_(TheWorkplaceSettings()), hab_(hab) {}

  ULONG Run(std::optional<std::string_view> userResourceFile, std::optional<std::string_view> systemResourceFile);

 private:
  bool TakeResourceFiles(std::optional<std::string_view> userResourceFile,
                         std::optional<std::string_view> systemResourceFile);
  void RecordRunningWorkplace();
  void RunProfileBuilder(std::string_view profile, std::string_view resourceFile);
  bool BuildUserProfile();
  void BuildSystemProfile();
  void CarryHardwareEntries();
  void CopyApplications(std::string_view source, std::string_view target, std::span<const char> list);
  ULONG Restart();

  std::string Field(const std::optional<std::string>& field) const { return field.value_or(""); }

  WorkplaceSettings& settings_;
  HAB hab_;
  std::string desktop_, user_, system_;  // the chosen slot
  bool systemProfileCopied_ = false;
};

ULONG NewWorkplace::Run(std::optional<std::string_view> userResourceFile,
                        std::optional<std::string_view> systemResourceFile) {
  settings_.SetOperationAnchor(hab_);
  Report(hab_, kStrCreatingNewDesktop);
  if (!TakeResourceFiles(userResourceFile, systemResourceFile)) {
    Report(hab_, kStrUserResourceNotFound);
    return 1;
  }
  RecordRunningWorkplace();
  if (APIRET rc = ChooseWorkplaceSlot(desktop_, user_, system_, FALSE)) {
    Report(hab_, kStrProgramError, {std::to_string(rc)});
    return rc;
  }
  if (APIRET rc = WriteDesktopResourceFile(Field(settings_.UserResourceFile()), desktop_)) {
    Report(hab_, kStrProgramError, {std::to_string(rc)});
    return 1;
  }
  if (!BuildUserProfile()) return 1;
  BuildSystemProfile();
  settings_.SetDesktopDirectory(desktop_);
  Report(hab_, kStrDesktopDirectoryIs, {desktop_});
  PrepareShellRestart(hab_, user_, system_);
  if (systemProfileCopied_ || settings_.PortableRestore()) CarryHardwareEntries();
  if (settings_.CopyUserApplicationsLength() > 0) {
    Report(hab_, kStrCopyingUserApplications);
    CopyApplications(Field(settings_.PreviousUserProfile()), user_, settings_.CopyUserApplications());
  }
  if (settings_.CopySystemApplicationsLength() > 0) {
    Report(hab_, kStrCopyingSystemApplications);
    CopyApplications(Field(settings_.PreviousSystemProfile()), system_, settings_.CopySystemApplications());
  }
  const ULONG result = Restart();
  if (result == 1) Report(hab_, kStrDesktopCreationComplete);
  return result;
}

bool NewWorkplace::TakeResourceFiles(std::optional<std::string_view> userResourceFile,
                                     std::optional<std::string_view> systemResourceFile) {
  if (systemResourceFile) settings_.SetSystemResourceFile(*systemResourceFile);
  const std::string given(userResourceFile.value_or(Field(settings_.UserResourceFile())));
  std::string full;
  if (given.empty() || FullPathName(given, full) != NO_ERROR || !PathExists(full)) return false;
  settings_.SetUserResourceFile(full);
  return true;
}

void NewWorkplace::RecordRunningWorkplace() {
  char desktop[CCHMAXPATH] = {};
  ULONG size = sizeof desktop;
  const std::string running = QueryDesktopDirectory(&size, desktop) > 0 ? desktop : "";
  settings_.SetPreviousDesktopDirectory(running);
  settings_.SetDesktopDirectory(running);
  char user[CCHMAXPATH] = {}, system[CCHMAXPATH] = {};
  PRFPROFILE names{sizeof user, user, sizeof system, system};
  PrfQueryProfile(hab_, &names);
  settings_.SetPreviousUserProfile(user);
  settings_.SetPreviousSystemProfile(system);
  Report(hab_, kStrOldUserProfile, {user});
  Report(hab_, kStrOldSystemProfile, {system});
  settings_.SetUserProfile(user);
  settings_.SetSystemProfile(system);
  Report(hab_, kStrDesktopDirectoryIs, {running});
}

void NewWorkplace::RunProfileBuilder(std::string_view profile, std::string_view resourceFile) {
  const std::string command = ProfileBuilderCommand(profile, resourceFile);
  ReportProgress(hab_, command, 0);
  RESULTCODES result{};
  if (APIRET rc = RunProgram(command, result)) ReportError(hab_, rc, kPlaceProfileBuilderStart);
}

bool NewWorkplace::BuildUserProfile() {
  settings_.SetUserProfile(user_);
  Report(hab_, kStrNewUserProfile, {user_});
  RunProfileBuilder(user_, Field(settings_.UserResourceFile()));
  Report(hab_, kStrCheckingUserProfile);
  if (PathExists(user_) && CheckUserProfile(hab_, user_) == kUsableUserProfile) return true;
  Report(hab_, kStrInvalidUserProfile);
  return false;
}

void NewWorkplace::BuildSystemProfile() {
  settings_.SetSystemProfile(system_);
  Report(hab_, kStrNewSystemProfile, {system_});
  const std::optional<std::string>& resourceFile = settings_.SystemResourceFile();
  if (IsSet(resourceFile)) {
    RunProfileBuilder(system_, *resourceFile);
    return;
  }
  if (APIRET rc = DosCopy(Field(settings_.PreviousSystemProfile()), system_, DCPY_EXISTING))
    ReportError(hab_, rc, resourceFile ? kPlaceSystemProfileCopyEmpty : kPlaceSystemProfileCopy);
  systemProfileCopied_ = true;
}

// The entries that describe this machine rather than the desktop.
void NewWorkplace::CarryHardwareEntries() {
  const std::string previousUser = Field(settings_.PreviousUserProfile());
  const std::string previousSystem = Field(settings_.PreviousSystemProfile());
  Report(hab_, kStrMovingClassInfo);
  CopyProfileApplication(hab_, previousUser, user_, "PM_Workplace:ReplaceList");
  CopyProfileApplication(hab_, previousSystem, system_, "PM_Objects");
  Report(hab_, kStrMovingDeviceDrivers);
  CopyProfileApplication(hab_, previousUser, user_, "PM_DEVICE_DRIVERS");
  Report(hab_, kStrMovingDisplayDrivers);
  CopyProfileApplication(hab_, previousUser, user_, "PM_DISPLAYDRIVERS");
}

void NewWorkplace::CopyApplications(std::string_view source, std::string_view target, std::span<const char> list) {
  for (const std::string& application : SplitNameList(list))
    CopyProfileApplication(hab_, source, target, application.c_str());
}

ULONG NewWorkplace::Restart() {
  Report(hab_, kStrRestartingWorkplaceShell);
  std::string user = user_, system = system_;
  PRFPROFILE names{static_cast<ULONG>(user.size() + 1), user.data(), static_cast<ULONG>(system.size() + 1),
                   system.data()};
  if (!PrfReset(hab_, &names)) {
    ReportResetFailure(hab_);
    return 0;
  }
  if (settings_.UpdateConfigSys()) WriteConfigSysProfiles();
  return 1;
}

}  // namespace

std::string ProfileBuilderCommand(std::string_view profile, std::string_view resourceFile) {
  return std::string(kProfileBuilder) + " " + QuotedArgument(profile) + " " + QuotedArgument(resourceFile);
}

ULONG CreateNewWorkplace(HAB hab, std::optional<std::string_view> userResourceFile,
                         std::optional<std::string_view> systemResourceFile) {
  try {
    return NewWorkplace(hab).Run(userResourceFile, systemResourceFile);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace wddesk
