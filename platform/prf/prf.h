// The profile interface (PMSHAPI) under its OS/2 names. Profile files use
// OS/2's binary INI layout (ini_file.h). Handles -1 and -2 name the running
// user and system profile, 0 both (searches user first, writes to user);
// other handles come from PrfOpenProfile. A null application or key asks for
// the name list (names each ended by a zero byte, the list by one more).
// Failures leave their reason for WinGetLastError.
//
// Where OS/2 leaves room, this layer:
//  - compares application and key names exactly (case matters);
//  - creates a missing file as an empty profile on PrfOpenProfile (0 with
//    PMERR_OPENING_INI_FILE when it cannot, PMERR_INI_FILE_CORRUPT for a
//    damaged file);
//  - answers an empty application list (size 0, TRUE) for an empty profile;
//  - with handle 0 reads the user profile, then the system profile (name
//    lists: the user's names, then the system's names not among them) and
//    writes to the user profile;
//  - gives a PrfQueryProfileData buffer that is too small what fits, sets
//    *length to the bytes copied and returns FALSE (PMERR_BUFFER_TOO_SMALL);
//  - lets deleting an entry that is not there succeed;
//  - fails values beyond 65,535 bytes with PMERR_INVALID_PARM;
//  - takes in PrfReset only files that exist and read as profiles, and
//    returns what the shell's restart hook answers (shell_hook.h; TRUE
//    when no shell layer registered one).
// How handles share a file and when writes reach the disk (batched for
// opened handles, at once for -1/-2/0): profile_internal.h.
#pragma once

#include "dos/os2def.h"
#include "pm/pmbase.h"

using HINI = ULONG;
inline constexpr HINI HINI_PROFILE = 0;
inline constexpr HINI HINI_USERPROFILE = static_cast<HINI>(-1);
inline constexpr HINI HINI_SYSTEMPROFILE = static_cast<HINI>(-2);
inline constexpr HINI HINI_USER = HINI_USERPROFILE;
inline constexpr HINI HINI_SYSTEM = HINI_SYSTEMPROFILE;

struct PRFPROFILE {
  ULONG cchUserName = 0;
  PSZ pszUserName = nullptr;
  ULONG cchSysName = 0;
  PSZ pszSysName = nullptr;
};

HINI PrfOpenProfile(HAB hab, PCSZ fileName);
BOOL PrfCloseProfile(HINI hini);
BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, ULONG* size);
BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, void* buffer, ULONG* length);
// Copies the value (or the default) with its zero byte; returns the length
// copied including the zero byte, 0 when nothing was.
ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultText, void* buffer,
                            ULONG bufferLength);
LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue);
BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG length);
BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text);
BOOL PrfQueryProfile(HAB hab, PRFPROFILE* profiles);
BOOL PrfReset(HAB hab, const PRFPROFILE* profiles);

namespace os2::prf {

// Beyond OS/2, whose profile calls answer only PMERR_INI_WRITE_FAIL: the
// Control Program error that kept the calling thread's latest failed
// profile write from the disk (ERROR_DISK_FULL when the drive had no room
// for the file, ERROR_WRITE_PROTECT, ERROR_NOT_READY ...), also when the
// write was made for it by the shell. NO_ERROR when none failed since the
// last call: asking clears it, so a caller asks once before the writes it
// wants to judge and once after them.
APIRET TakeProfileWriteError();

}  // namespace os2::prf
