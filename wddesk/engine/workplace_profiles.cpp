#include "workplace_profiles.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dos/paths.h"
#include "settings/workplace_settings.h"

namespace wddesk {

static bool BeginsWithRole(std::string_view text, std::string_view role) {
  return text.size() >= role.size() && os2::dos::NamesEqual(text.substr(0, role.size()), role);
}

static HINI OpenPath(HAB hab, const std::optional<std::string>& path) {
  if (!path || path->empty()) return 0;
  return PrfOpenProfile(hab, path->c_str());
}

ProfilePair RunningProfilePair(HAB hab) {
  char user[CCHMAXPATH] = {}, system[CCHMAXPATH] = {};
  PRFPROFILE names{sizeof user, user, sizeof system, system};
  if (!PrfQueryProfile(hab, &names)) return {};
  return {user, system};
}

HINI OpenProfileByRole(HAB hab, std::string_view role) {
  if (BeginsWithRole(role, "USER")) return HINI_USERPROFILE;
  if (BeginsWithRole(role, "SYSTEM")) return HINI_SYSTEMPROFILE;
  if (BeginsWithRole(role, "NEWSYSTEM")) return OpenPath(hab, TheWorkplaceSettings().SystemProfile());
  if (BeginsWithRole(role, "NEWUSER")) return OpenPath(hab, TheWorkplaceSettings().UserProfile());
  return OpenPath(hab, std::string(role));
}

void CloseProfileByRole(HINI hini) {
  if (hini == 0 || hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE) return;
  PrfCloseProfile(hini);
}

bool ProfileReadsWhole(HAB hab, std::string_view role) {
  RoleProfile profile(hab, role);
  if (!profile) return false;
  ULONG size = 0;
  return PrfQueryProfileSize(profile.handle(), nullptr, nullptr, &size) && size > 1;
}

// --- Entries ----------------------------------------------------------------------------

enum class KeyCopy { Copied, Failed, NoMemory };

// Each entry goes through a block of its size + 4 bytes, freed before the
// next, so no more than the largest entry is ever held.
static KeyCopy CopyKey(HINI source, HINI target, PCSZ application, PCSZ key) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(source, application, key, &size)) return KeyCopy::Failed;
  std::vector<char> block;
  try {
    block.assign(size + 4, '\0');
  } catch (const std::bad_alloc&) {
    return KeyCopy::NoMemory;
  }
  ULONG length = static_cast<ULONG>(block.size());
  if (!PrfQueryProfileData(source, application, key, block.data(), &length)) return KeyCopy::Failed;
  if (!PrfWriteProfileData(target, application, key, block.data(), length)) return KeyCopy::Failed;
  return KeyCopy::Copied;
}

BOOL CopyProfileKey(HINI source, HINI target, PCSZ application, PCSZ key) {
  return CopyKey(source, target, application, key) == KeyCopy::Copied;
}

// A name list (application == nullptr: the applications, else the keys of
// one), read once into a zeroed block of its size + 4 bytes. None when it is
// missing, empty or cannot be had.
static std::optional<std::vector<std::string>> ReadNameList(HINI hini, PCSZ application) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, application, nullptr, &size) || size == 0) return std::nullopt;
  std::vector<char> block;
  try {
    block.assign(size + 4, '\0');
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  ULONG length = static_cast<ULONG>(block.size());
  if (!PrfQueryProfileData(hini, application, nullptr, block.data(), &length)) return std::nullopt;
  std::vector<std::string> names = SplitNameList(block);
  if (names.empty()) return std::nullopt;
  return names;
}

// Copies the keys of one application in list order; the last key's outcome
// is the result. A block that cannot be had ends the walk.
static ULONG CopyApplicationKeys(HINI source, HINI target, PCSZ application) {
  auto keys = ReadNameList(source, application);
  if (!keys) return kCopyNoKeys;
  ULONG result = FALSE;
  for (const std::string& key : *keys) {
    KeyCopy copied = CopyKey(source, target, application, key.c_str());
    result = copied == KeyCopy::Copied ? TRUE : FALSE;
    if (copied == KeyCopy::NoMemory) break;
  }
  return result;
}

ULONG CopyProfileApplication(HAB hab, std::string_view sourceRole, std::string_view targetRole,
                             PCSZ application) {
  RoleProfile source(hab, sourceRole);
  if (!source) return kCopySourceNotOpened;
  RoleProfile target(hab, targetRole);
  if (!target) return kCopyTargetNotOpened;
  if (!application) return kCopyNoKeys;
  return CopyApplicationKeys(source.handle(), target.handle(), application);
}

ULONG CopyProfileContents(HAB hab, std::string_view sourceRole, std::string_view targetRole) {
  RoleProfile source(hab, sourceRole);
  if (!source) return kCopySourceNotOpened;
  RoleProfile target(hab, targetRole);
  if (!target) return kCopyTargetNotOpened;
  auto applications = ReadNameList(source.handle(), nullptr);
  if (!applications) return kCopySourceNotOpened;
  ULONG result = kCopyNoKeys;
  for (const std::string& application : *applications)
    result = CopyApplicationKeys(source.handle(), target.handle(), application.c_str());
  return result;
}

}  // namespace wddesk
