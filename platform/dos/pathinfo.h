// Dates, sizes, attribute bits and extended attributes of objects on the
// emulated drives, as DosQueryPathInfo and DosSetPathInfo (dos.h) report and
// take them. The file layer uses the same helpers for handles
// (DosQueryFileInfo, DosOpen and DosCreateDir with an EAOP2), so an object
// looks the same whichever way it is asked.
//
// Behaviour a caller should know:
// - Dates are local time in FAT's packed form (two-second steps), clamped
//   to 1980-01-01 .. 2107-12-31. The host keeps no creation time it lets
//   anyone set, so creation reads as the last write (as DosFindFirst and
//   DosQueryFileInfo report it), and DosSetPathInfo checks a creation date
//   but does not keep it.
// - DosSetPathInfo level 1: a date and time pair that is all zero leaves that
//   stamp alone; an impossible date or time is ERROR_INVALID_PARAMETER (87)
//   and changes nothing. Only the read-only, hidden, system and archive bits
//   are taken; whether an object is a directory never changes.
// - cbFile and cbFileAlloc are 0 for directories; cbFileAlloc is the size
//   rounded up to the drive's allocation unit. Sizes beyond 4 GB read as
//   0xFFFFFFFF.
// - cbList (level 2) is the size of the object's whole FEA2LIST, 4 when it
//   has no attributes, as OS/2 reports it.
// - Level 3 answers the asked-for attributes in the order asked, each under
//   its stored name; one the object does not have comes back with cbValue 0.
//   The output list must fit the size in the first ULONG of fpFEA2List,
//   else ERROR_BUFFER_OVERFLOW (111) and the buffer is left alone.
// - Setting EAs: each entry replaces the attribute of the same name (case
//   ignored) in place, or is appended; a value of length 0 removes it; the
//   others stay. A result beyond MAX_EA_LIST_SIZE is ERROR_EAS_DIDNT_FIT
//   (275), a bad name ERROR_INVALID_EA_NAME (254) with EAOP2.oError the
//   entry's offset in its list, a damaged list ERROR_EA_LIST_INCONSISTENT
//   (255); in all three cases nothing is changed.
// - Changes of one object by two writers at once are not serialised: the
//   last companion written wins.
#pragma once

#include <ctime>
#include <filesystem>
#include <span>
#include <string_view>

#include "ealist.h"
#include "os2def.h"
#include "prefix.h"

namespace os2::dos {

// FAT-style local date and time of a host time stamp.
void ToFDateTime(std::time_t seconds, FDATE& date, FTIME& time);
// The host time of a FAT-style pair, or ERROR_INVALID_PARAMETER.
APIRET FromFDateTime(FDATE date, FTIME time, std::time_t& seconds);

// Levels 1 and 2 of an existing host object on `drive`.
APIRET QueryObjectStatus(const std::filesystem::path& host, const DriveConfig& drive, FILESTATUS3& status);
APIRET QueryObjectStatus(const std::filesystem::path& host, const DriveConfig& drive, FILESTATUS4& status);
// Level 1 set: dates and attribute bits. The caller checks write protection.
APIRET SetObjectStatus(const std::filesystem::path& host, const FILESTATUS3& status);

// Level 3: the values of the attributes eaop.fpGEA2List names, into
// eaop.fpFEA2List.
APIRET QueryEasFromList(const std::filesystem::path& host, bool isDirectory, EAOP2& eaop);
// Level 2 set: applies eaop.fpFEA2List. The caller checks write protection.
APIRET SetEasFromList(const std::filesystem::path& host, bool isDirectory, EAOP2& eaop);

// Beyond OS/2: the whole FEA2LIST of an existing object (4 bytes for
// none) in one call, where DosEnumAttribute and level 3 take two steps and
// a buffer guessed from level 2. ERROR_EA_FILE_CORRUPT for a damaged store.
APIRET QueryAllEas(std::string_view path, Bytes& list);

// The two steps of a level 2 set, for a caller that holds the object's EAs
// already: the entries of an FEA2LIST, their names checked (254, with the
// bad entry's offset in `errorOffset` when given); then those entries set
// over `eas` (a value of length 0 removes), 275 when the result is too big.
APIRET DecodeEaChanges(std::span<const std::byte> list, EaSet& changes, ULONG* errorOffset = nullptr);
APIRET ApplyEaChanges(EaSet changes, EaSet& eas);

}  // namespace os2::dos
