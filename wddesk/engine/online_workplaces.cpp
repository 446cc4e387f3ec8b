/*
 * Treats a workplace as a user profile, a system profile and a desktop directory, and compares
 * each by path with what the running system uses. Removal looks the entry up by name and decides
 * for each member alone whether it is deleted or kept. Discovery builds candidate profile pairs
 * beside the running ones, resolves the desktop of each pair and inserts or updates the list
 * entry. Both read the running profiles and desktop once at their start, so all decisions of one
 * run rest on the same picture. The public functions turn std::bad_alloc into a return code.
 */
#include "online_workplaces.h"

#include <new>
#include <string>
#include <vector>

#include "deletable_directories.h"
#include "dos/dos.h"
#include "file_utilities.h"
#include "object_handles.h"
#include "operation_report.h"
#include "path_names.h"
#include "prf/prf.h"
#include "progress.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "workplace_profiles.h"
#include "workplace_slots.h"

namespace wddesk {
namespace {

constexpr char kLocationApplication[] = "PM_Workplace:Location";
constexpr char kDesktopObjectId[] = "<WP_DESKTOP>";
constexpr char kInstallObjectApplication[] = "PM_InstallObject";
constexpr char kDesktopClass[] = "WPDesktop";

// Owns one profile handle and closes it on leaving the scope, also on an early return or when
// std::bad_alloc passes through. It cannot be copied, since two owners would close the same handle
// twice.
class OpenedProfile {
 public:
  OpenedProfile(HAB hab, const std::string& path) : handle_(PrfOpenProfile(hab, path.c_str())) {}
  ~OpenedProfile() {
    if (handle_ != 0) PrfCloseProfile(handle_);
  }
  OpenedProfile(const OpenedProfile&) = delete;
  OpenedProfile& operator=(const OpenedProfile&) = delete;
  HINI handle() const { return handle_; }

 private:
  HINI handle_;
};

// With a null key name the profile calls deal with the names of all keys of the application, so
// the size is asked for first and the block of names is read by a second call. An absent
// application or a failed call gives an empty list.
std::vector<std::string> KeysOf(HINI hini, PCSZ application) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, application, nullptr, &size) || size == 0) return {};
  // One zero byte more than the reported size, so that the last name is ended even if the data
  // itself lacks the closing zero.
  std::vector<char> block(size + 1, '\0');
  ULONG length = size;
  if (!PrfQueryProfileData(hini, application, nullptr, block.data(), &length)) return {};
  return SplitNameList(block);
}

// Asks only for the size; the stored bytes are neither read nor checked.
bool HasDesktopLocation(HINI hini) {
  ULONG size = 0;
  return PrfQueryProfileSize(hini, kLocationApplication, kDesktopObjectId, &size) && size >= 4;
}

// Install keys read "title;class;location".
bool InstallsDesktop(HINI hini) {
  for (const std::string& key : KeysOf(hini, kInstallObjectApplication)) {
    const size_t first = key.find(';');
    if (first == std::string::npos) continue;
    // For "Desk;WPDesktop;X" first is 4 and second is 14, so 14 - 4 - 1 = 9 characters are taken.
    // Without a second semicolon the count becomes huge and substr cuts it at the end of the key,
    // so "Desk;WPDesktop" matches too.
    const size_t second = key.find(';', first + 1);
    const std::string_view className = std::string_view(key).substr(first + 1, second - first - 1);
    if (className == kDesktopClass) return true;
  }
  return false;
}

// Place numbers of the errors RemoveOnlineWorkplace reports.
constexpr ULONG kPlaceUserProfile = 4286;
constexpr ULONG kPlaceSystemProfile = 4311;
constexpr ULONG kPlaceDesktopDirectory = 4336;

constexpr ULONG kDesktopPathSize = CCHMAXPATH * 4;

// Gives an empty string when the query returns 0; callers must test for that before they compare
// the path.
std::string RunningDesktop() {
  char buffer[kDesktopPathSize] = {};
  ULONG size = sizeof buffer;
  if (QueryDesktopDirectory(&size, buffer) == 0) return {};
  return buffer;
}

std::string DesktopOf(const ProfilePair& pair) {
  char buffer[kDesktopPathSize] = {};
  ULONG size = sizeof buffer;
  if (QueryWorkplaceDesktop(pair.user.c_str(), pair.system.c_str(), &size, buffer) == 0) return {};
  return buffer;
}

// Stricter than PathExists: any error counts as not there, and so does a directory of that name.
// Discovery therefore passes over a candidate it cannot query.
bool FileThere(const std::string& path) {
  FILESTATUS3 status{};
  return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
         !(status.attrFile & FILE_DIRECTORY);
}

// One member of a listed workplace: kept when the running workplace uses
// it, deleted otherwise. Returns the error of the deletion.
APIRET RemoveMember(HAB hab, const std::string& path, bool inUse, bool isDirectory, ULONG place) {
  // An entry without this member has nothing to delete, and an empty path must not reach the
  // deletion functions.
  if (path.empty()) return NO_ERROR;
  if (inUse) {
    Report(hab, kStrInUseByActiveWorkplace, {path});
    return NO_ERROR;
  }
  Report(hab, kStrDeleting, {path});
  const APIRET rc = isDirectory ? DeleteDesktopTree(path) : DeleteProfileFile(path);
  if (rc != NO_ERROR) ReportError(hab, rc, place);
  return rc;
}

APIRET RemoveListed(HAB hab, std::string_view name) {
  Report(hab, kStrRemovingImage);
  const ProfilePair running = RunningProfilePair(hab);
  const std::string runningDesktop = RunningDesktop();
  const std::optional<OnlineWorkplace> entry = QueryOnlineWorkplace(name);
  if (!entry) return ERROR_FILE_NOT_FOUND;
  // Each member is compared on its own. A workplace that shares just the system profile with the
  // running one keeps that file but loses its user profile.
  const bool userInUse = SamePath(entry->userProfile, running.user);
  const bool systemInUse = SamePath(entry->systemProfile, running.system);
  // When the running desktop cannot be told, a workplace that runs on its
  // profiles keeps its desktop too rather than lose it.
  const bool desktopInUse = runningDesktop.empty() ? (userInUse || systemInUse)
                                                   : SamePath(entry->desktopDirectory, runningDesktop);
  // A failed deletion does not stop the others. If the user profile fails with 32 and the desktop
  // with 5, the result is 5; RemoveMember has by then reported both, each with its place number.
  APIRET lastError = NO_ERROR;
  if (APIRET rc = RemoveMember(hab, entry->userProfile, userInUse, false, kPlaceUserProfile)) lastError = rc;
  if (APIRET rc = RemoveMember(hab, entry->systemProfile, systemInUse, false, kPlaceSystemProfile)) lastError = rc;
  if (APIRET rc = RemoveMember(hab, entry->desktopDirectory, desktopInUse, true, kPlaceDesktopDirectory))
    lastError = rc;
  Report(hab, kStrImageRemoved);
  return lastError;
}

// Generated slots 0..35 beside the running profiles, then the default names.
std::vector<ProfilePair> DiscoveryCandidates(const ProfilePair& running) {
  const PathParts user = SplitPath(running.user);
  const PathParts system = SplitPath(running.system);
  std::vector<ProfilePair> candidates;
  for (ULONG number = 0; number < kMaxWorkplaceSlots; ++number) {
    const char digit = SlotDigit(number);
    // Both names carry the same slot character, while directory and extension come from the
    // running user and system profile separately. With C:\OS2\OS2.INI running, the character 5
    // gives C:\OS2\OS25.INI.
    candidates.push_back({user.directory + "OS2" + digit + user.extension,
                          system.directory + "OS2SYS" + digit + system.extension});
  }
  // Must stay last, because Discover recognises the default pair by its position when it reports
  // it.
  candidates.push_back({user.directory + "OS2.INI", system.directory + "OS2SYS.INI"});
  return candidates;
}

// The result of FindOnlineWorkplace decides: 0 inserts an entry named after the desktop directory,
// 2 replaces the entry whose name came back in `name`, and any other result leaves the list alone.
void EnterWorkplace(HAB hab, const ProfilePair& pair, const std::string& desktop) {
  Report(hab, kStrFoundWorkplace, {desktop});
  std::string name;
  const OnlineWorkplace paths{pair.user, pair.system, desktop};
  switch (FindOnlineWorkplace(pair.user, pair.system, desktop, name)) {
    case 0:
      Report(hab, kStrInsertingWorkplace, {desktop});
      WriteOnlineWorkplace(SplitPath(desktop).fileName, paths);
      return;
    case 2:
      Report(hab, kStrUpdatingOnlineList);
      DeleteOnlineWorkplace(name);
      WriteOnlineWorkplace(name, paths);
      return;
    default: return;
  }
}

void Discover(HAB hab) {
  Report(hab, kStrBeginningDiscovery);
  const ProfilePair running = RunningProfilePair(hab);
  const std::string runningDesktop = RunningDesktop();
  const std::vector<ProfilePair> candidates = DiscoveryCandidates(running);
  for (size_t i = 0; i < candidates.size() && !StopRequested(); ++i) {
    const ProfilePair& candidate = candidates[i];
    if (i + 1 == candidates.size()) Report(hab, kStrCheckingDefaultWorkplace);
    if (!FileThere(candidate.user) || !FileThere(candidate.system)) continue;
    Report(hab, kStrCheckingProfiles, {candidate.user, candidate.system});
    // Both profiles must match. The running pair then uses the desktop already resolved above
    // instead of having its profiles queried by DesktopOf.
    const bool isRunning = SamePath(candidate.user, running.user) && SamePath(candidate.system, running.system);
    const std::string desktop = isRunning ? runningDesktop : DesktopOf(candidate);
    if (desktop.empty() || !DirectoryExists(desktop)) continue;
    EnterWorkplace(hab, candidate, desktop);
  }
  Report(hab, kStrCompletedDiscovery);
}

}  // namespace

ULONG CheckUserProfile(HAB hab, std::string_view profile) {
  try {
    if (!PathExists(profile)) return kUsableUserProfile;
    OpenedProfile opened(hab, std::string(profile));
    if (opened.handle() == 0) return kUsableUserProfile;
    // The location needs a single size query, so it is tried first; the install keys are read only
    // when it is missing.
    if (HasDesktopLocation(opened.handle()) || InstallsDesktop(opened.handle())) return kUsableUserProfile;
    return kNotAUserProfile;
  } catch (const std::bad_alloc&) {
    return kCheckOutOfMemory;
  }
}

APIRET RemoveOnlineWorkplace(HAB hab, std::string_view name) {
  try {
    // Members deleted before memory ran out stay deleted; nothing is rolled back.
    return RemoveListed(hab, name);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET DiscoverWorkplaces(HAB hab) {
  try {
    Discover(hab);
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace wddesk
