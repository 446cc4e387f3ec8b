#include "online_workplaces.h"

#include <new>
#include <string>
#include <vector>

#include "path_names.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"

namespace wddesk {
namespace {

constexpr char kLocationApplication[] = "PM_Workplace:Location";
constexpr char kDesktopObjectId[] = "<WP_DESKTOP>";
constexpr char kInstallObjectApplication[] = "PM_InstallObject";
constexpr char kDesktopClass[] = "WPDesktop";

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

std::vector<std::string> KeysOf(HINI hini, PCSZ application) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, application, nullptr, &size) || size == 0) return {};
  std::vector<char> block(size + 1, '\0');
  ULONG length = size;
  if (!PrfQueryProfileData(hini, application, nullptr, block.data(), &length)) return {};
  return SplitNameList(block);
}

bool HasDesktopLocation(HINI hini) {
  ULONG size = 0;
  return PrfQueryProfileSize(hini, kLocationApplication, kDesktopObjectId, &size) && size >= 4;
}

// Install keys read "title;class;location".
bool InstallsDesktop(HINI hini) {
  for (const std::string& key : KeysOf(hini, kInstallObjectApplication)) {
    const size_t first = key.find(';');
    if (first == std::string::npos) continue;
    const size_t second = key.find(';', first + 1);
    const std::string_view className = std::string_view(key).substr(first + 1, second - first - 1);
    if (className == kDesktopClass) return true;
  }
  return false;
}

}  // namespace

ULONG CheckUserProfile(HAB hab, std::string_view profile) {
  try {
    if (!PathExists(profile)) return kUsableUserProfile;
    OpenedProfile opened(hab, std::string(profile));
    if (opened.handle() == 0) return kUsableUserProfile;
    if (HasDesktopLocation(opened.handle()) || InstallsDesktop(opened.handle())) return kUsableUserProfile;
    return kNotAUserProfile;
  } catch (const std::bad_alloc&) {
    return kCheckOutOfMemory;
  }
}

}  // namespace wddesk
