// Settings the programs of the suite share, under application "Kessaly":
// the suite profile (a profile file of its own) and the running user
// profile.
//
// The suite profile's path is recorded in the running user profile,
// "Kessaly" / INIFile (a zero-terminated binary entry); KSYPATH may name it
// too and is then recorded there. The suite profile is opened on the first
// access that finds a path and stays open for the life of the process; while
// no path is found every access looks again, and works on handle 0
// (HINI_PROFILE: the running user and system profile), so a station name
// kept in the user's own profile is still found.
//
// The open state is per process and not locked: the first access happens on
// one thread before others read (WDDESK reads the station name at start-up).
#pragma once

#include "dos/os2def.h"
#include "prf/prf.h"

namespace common {

inline constexpr char kSuiteApplication[] = "Kessaly";
// WDDESK's station name buffer: a name is cut to 63 characters.
inline constexpr ULONG kStationNameSize = 64;

// The suite profile path: copies at most bufferSize characters (the zero byte
// included) when a buffer is given; returns the length with the zero byte,
// 0 when there is no path. A path taken from KSYPATH is recorded when a
// buffer is given.
ULONG LocateSuiteProfile(ULONG bufferSize, char* buffer);
// Records the path under "Kessaly" / INIFile; empty or none writes nothing.
void RememberSuiteProfile(PCSZ path);
// 0 when opened or when there is no path (nothing opened); otherwise
// WinGetLastError's code of the failed open.
ERRORID OpenSuiteProfile();
// Closes the suite profile and forgets it; the next access looks again.
// The programs never need it (the profile stays open till the end); a test
// that changes the system under the process does.
void CloseSuiteProfile();

// The stored size of the key's string with its zero byte (0 when missing,
// the buffer then left as it was) and, with a buffer, the string cut to
// bufferSize characters with its zero byte.
ULONG ReadSuiteString(PCSZ key, ULONG bufferSize, char* buffer);
// Writes the key's string; no text writes nothing.
void WriteSuiteString(PCSZ key, PCSZ text);
ULONG StationName(ULONG bufferSize, char* buffer);

// Directories of the object manager, kept in the running user profile.
// Readers as ReadSuiteString; writers write only a present, non-empty text.
ULONG ReadIconPath(ULONG bufferSize, char* buffer);
void WriteIconPath(PCSZ text);
ULONG ReadSavePath(ULONG bufferSize, char* buffer);
void WriteSavePath(PCSZ text);

}  // namespace common
