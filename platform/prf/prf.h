// The profile interface (PMSHAPI) under its OS/2 names. Profile files use
// OS/2's binary INI layout (ini_file.h). Handles -1 and -2 name the running
// user and system profile, 0 both (searches user first, writes to user);
// other handles come from PrfOpenProfile. A null application or key asks for
// the name list (names each ended by a zero byte, the list by one more).
// Failures leave their reason for WinGetLastError.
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
