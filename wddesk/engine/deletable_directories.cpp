#include "deletable_directories.h"

#include <cctype>
#include <string>
#include <vector>

#include "dos/os2err.h"
#include "file_utilities.h"
#include "object_handles.h"
#include "path_names.h"
#include "prf/prf.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "workplace_profiles.h"
#include "workplace_slots.h"

namespace wddesk {
namespace {

constexpr std::string_view kNameForbidden = "*?\"<>|/:";

bool IsName(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  for (char c : component)
    if (static_cast<unsigned char>(c) < 0x20 || kNameForbidden.find(c) != std::string_view::npos) return false;
  return true;
}

// Whether `path` is `top` or lies below it (both full paths).
bool IsAtOrBelow(std::string_view path, std::string_view top) {
  if (top.empty() || path.size() < top.size()) return false;
  if (!SamePath(path.substr(0, top.size()), top)) return false;
  return path.size() == top.size() || path[top.size()] == '\\' || top.back() == '\\';
}

std::string SystemDirectory() { return OnBootDrive("\\OS2"); }

// What no deleted tree may hold: the running profiles (now and when the
// operation began), CONFIG.SYS and the archive location.
std::vector<std::string> ProtectedFiles() {
  const WorkplaceSettings& settings = TheWorkplaceSettings();
  std::vector<std::string> paths{OnBootDrive("\\CONFIG.SYS")};
  const ProfilePair running = RunningProfilePair(0);
  for (const std::string* path : {&running.user, &running.system})
    if (!path->empty()) paths.push_back(*path);
  for (const auto* field : {&settings.PreviousUserProfile(), &settings.PreviousSystemProfile(),
                            &settings.ArchiveLocation()})
    if (IsSet(*field)) paths.push_back(**field);
  return paths;
}

bool HoldsProtectedPath(std::string_view directory) {
  if (IsAtOrBelow(directory, SystemDirectory()) || IsAtOrBelow(SystemDirectory(), directory)) return true;
  for (const std::string& path : ProtectedFiles())
    if (IsAtOrBelow(path, directory)) return true;
  return false;
}

// "Desktop" or "Desktop" and one slot digit, as the slots name them.
bool HasSlotDesktopName(std::string_view directory) {
  const std::string_view name = directory.substr(directory.find_last_of('\\') + 1);
  constexpr std::string_view kDesktop = "Desktop";
  if (name.size() < kDesktop.size() || !SamePath(name.substr(0, kDesktop.size()), kDesktop)) return false;
  if (name.size() == kDesktop.size()) return true;
  if (name.size() != kDesktop.size() + 1) return false;
  const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(name.back())));
  for (ULONG number = 0; number < kMaxWorkplaceSlots; ++number)
    if (SlotDigit(number) == digit) return true;
  return false;
}

std::vector<std::string> OnlineDesktopDirectories() {
  std::vector<std::string> directories;
  const HINI profile = SettingsProfileHandle();
  ULONG size = 0;
  if (profile == 0 || !PrfQueryProfileSize(profile, kDesktopsApplication, nullptr, &size) || size == 0)
    return directories;
  std::vector<char> names(size + 1, '\0');
  if (!PrfQueryProfileData(profile, kDesktopsApplication, nullptr, names.data(), &size)) return directories;
  for (const std::string& name : SplitNameList(names))
    if (auto entry = QueryOnlineWorkplace(name)) directories.push_back(entry->desktopDirectory);
  return directories;
}

// Named as a desktop directory by the running workplace or the on-line list.
bool IsNamedDesktop(std::string_view directory) {
  char running[CCHMAXPATH] = {};
  ULONG size = sizeof running;
  if (QueryDesktopDirectory(&size, running) > 0 && SamePath(directory, running)) return true;
  const auto& previous = TheWorkplaceSettings().PreviousDesktopDirectory();
  if (IsSet(previous) && SamePath(directory, *previous)) return true;
  for (const std::string& listed : OnlineDesktopDirectories())
    if (SamePath(directory, listed)) return true;
  return false;
}

bool IsRunningProfile(std::string_view path) {
  const ProfilePair running = RunningProfilePair(0);
  return SamePath(path, running.user) || SamePath(path, running.system);
}

}  // namespace

bool IsFullComponentPath(std::string_view path, size_t limit) {
  if (path.size() < 4 || path.size() >= limit) return false;
  if (!std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\') return false;
  std::string_view rest = path.substr(3);
  while (true) {
    const size_t cut = rest.find('\\');
    if (!IsName(rest.substr(0, cut))) return false;
    if (cut == std::string_view::npos) return true;
    rest = rest.substr(cut + 1);
  }
}

bool PlausibleDesktopPath(std::string_view path) { return IsFullComponentPath(path) && !HoldsProtectedPath(path); }

bool PlausibleProfilePath(std::string_view path) {
  if (!IsFullComponentPath(path)) return false;
  if (!SamePath(SplitPath(path).extension, ".INI")) return false;
  return !SamePath(path, OnBootDrive("\\CONFIG.SYS"));
}

APIRET CheckDesktopMayBeDeleted(std::string_view directory) {
  if (!PlausibleDesktopPath(directory)) return ERROR_ACCESS_DENIED;
  if (!HasSlotDesktopName(directory) && !IsNamedDesktop(directory)) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}

APIRET DeleteDesktopTree(std::string_view directory) {
  if (APIRET rc = CheckDesktopMayBeDeleted(directory)) return rc;
  return DeleteTree(directory);
}

APIRET DeleteProfileFile(std::string_view profile) {
  if (!PlausibleProfilePath(profile) || IsRunningProfile(profile)) return ERROR_ACCESS_DENIED;
  return DeleteFiles(profile);
}

}  // namespace wddesk
