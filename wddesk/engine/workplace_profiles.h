// Profiles named by role, and copying their contents entry by entry, which
// is how the engine moves a running profile (one the shell may be writing)
// into a fresh file or carries applications into a new workplace.
//
// A role text is tried, case ignored, for beginning with: "USER" (the
// running user profile, -1), "SYSTEM" (the running system profile, -2),
// "NEWSYSTEM" / "NEWUSER" (systemProfile / userProfile of the process-wide
// TheWorkplaceSettings(), opened); anything else is a profile path, opened
// (a missing file is created by the profile layer).
//
// The copy operations close every profile they opened, on every path; the
// running profiles -1 and -2 are never closed.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "prf/prf.h"

namespace wddesk {

// Results of CopyProfileApplication / CopyProfileContents besides the
// TRUE or FALSE of the last key copied.
inline constexpr ULONG kCopySourceNotOpened = 1;  // also: no application list
inline constexpr ULONG kCopyTargetNotOpened = 2;
inline constexpr ULONG kCopyNoKeys = 3;  // application missing or without keys

// The running user and system profile (PrfQueryProfile); both empty when
// they cannot be had.
struct ProfilePair {
  std::string user;
  std::string system;
};
ProfilePair RunningProfilePair(HAB hab);

// -1, -2, an opened handle, or 0 when the profile could not be opened (the
// reason is left for WinGetLastError).
HINI OpenProfileByRole(HAB hab, std::string_view role);
// Closes a handle from OpenProfileByRole unless it is 0, -1 or -2.
void CloseProfileByRole(HINI hini);

// Owns a profile opened by role: closed on destruction unless running.
class RoleProfile {
 public:
  RoleProfile(HAB hab, std::string_view role) : handle_(OpenProfileByRole(hab, role)) {}
  ~RoleProfile() { CloseProfileByRole(handle_); }
  RoleProfile(const RoleProfile&) = delete;
  RoleProfile& operator=(const RoleProfile&) = delete;

  HINI handle() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }

 private:
  HINI handle_;
};

// Whether the profile of `role` reads whole and holds at least one
// application: a damaged file reads as nothing, which must never pass for
// a workplace (an empty desktop). A path role is opened, so the caller
// makes sure the file exists.
bool ProfileReadsWhole(HAB hab, std::string_view role);

// Copies one entry into the same application and key of the target,
// replacing it there. FALSE (nothing written) when the source lacks it or
// the read or write fails.
BOOL CopyProfileKey(HINI source, HINI target, PCSZ application, PCSZ key);
// Merges one application of the source into the target: keys only in the
// target stay. Result: 1, 2, 3 as above, else the last key's TRUE/FALSE.
ULONG CopyProfileApplication(HAB hab, std::string_view sourceRole, std::string_view targetRole,
                             PCSZ application);
// Copies every application of the source. Result: 1 (also when the source
// has no applications), 2, 3 when the last application has no keys, else
// the last key's TRUE/FALSE.
ULONG CopyProfileContents(HAB hab, std::string_view sourceRole, std::string_view targetRole);

}  // namespace wddesk
