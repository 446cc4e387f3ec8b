// The part of Presentation Manager that needs no windows: anchor blocks and
// the per-thread last error that WinGetLastError answers. It is built into
// the platform library (no Qt), so the engine, the profile layer and the
// shell can report errors the way OS/2 programs read them.
#pragma once

#include "dos/os2def.h"

using HAB = ULONG;
using ERRORID = ULONG;

// Error ids (the low word of WinGetLastError; the high word is the severity).
inline constexpr ERRORID PMERR_OK = 0x0000;
inline constexpr ERRORID SEVERITY_WARNING = 0x0004;
inline constexpr ERRORID SEVERITY_ERROR = 0x0008;
inline constexpr ERRORID PMERR_INVALID_HAB = 0x1001;
inline constexpr ERRORID PMERR_INVALID_PARAMETER = 0x1208;  // PMERR_INVALID_PARAMETERS
// Shell and profile errors (values as in OS/2's pmerr.h).
inline constexpr ERRORID PMERR_BUFFER_TOO_SMALL = 0x110B;
inline constexpr ERRORID PMERR_INVALID_INI_FILE_HANDLE = 0x1115;
inline constexpr ERRORID PMERR_OPENING_INI_FILE = 0x1301;
inline constexpr ERRORID PMERR_INI_FILE_CORRUPT = 0x1302;
inline constexpr ERRORID PMERR_INVALID_PARM = 0x1303;
inline constexpr ERRORID PMERR_NOT_IN_IDX = 0x1304;
inline constexpr ERRORID PMERR_INI_WRITE_FAIL = 0x1306;
inline constexpr ERRORID PMERR_IDX_FULL = 0x1307;
inline constexpr ERRORID PMERR_INI_PROTECTED = 0x1308;
inline constexpr ERRORID PMERR_MEMORY_ALLOC = 0x1309;
// Older names kept for callers; OS/2 has no codes of their own for them.
inline constexpr ERRORID PMERR_INVALID_HINI = PMERR_INVALID_INI_FILE_HANDLE;
inline constexpr ERRORID PMERR_INI_READ_FAIL = PMERR_OPENING_INI_FILE;
inline constexpr ERRORID PMERR_WPDSERVER_NOT_STARTED = 0x1701;
inline constexpr ERRORID PMERR_INVALID_OBJECT = 0x1702;
inline constexpr ERRORID PMERR_OBJECT_NOT_FOUND = 0x1703;
inline constexpr ERRORID PMERR_INVALID_FLAG = 0x1704;
inline constexpr ERRORID PMERR_INVALID_CLASS = 0x1705;
inline constexpr ERRORID PMERR_INVALID_SETUP = 0x1706;

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
// The last error of the calling thread, cleared by reading it.
ERRORID WinGetLastError(HAB hab);

namespace os2::pm {
// Records a failure for WinGetLastError of the calling thread.
void SetLastError(ERRORID error, ERRORID severity = SEVERITY_ERROR);
}  // namespace os2::pm

// A string of a module's string table (dos/resources.h): copies it, cut to
// bufferSize - 1 characters, with its zero byte; answers the characters
// copied, 0 when the module or the string is not there (the buffer then
// left as it was).
LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG bufferSize, PSZ buffer);
