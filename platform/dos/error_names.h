// The one table of error names and texts: OS/2's Control Program codes
// (ERROR_PATH_NOT_FOUND, 3) and Presentation Manager's error ids
// (PMERR_INI_FILE_CORRUPT, 0x1302) as WinGetLastError answers them, with the
// severity in the high word or without it. Every message that shows an
// error to a user takes its words from here.
#pragma once

#include <string>

#include "os2def.h"

namespace os2::dos {

struct ErrorName {
  ULONG code;        // a Control Program code, or a PM error id without severity
  const char* name;  // "ERROR_PATH_NOT_FOUND"
  const char* text;  // "path not found"
};

// The entry of a Control Program code (below 0x1000) or of a PM error id
// (0x1000 and above, the severity word ignored); null for an unknown one.
const ErrorName* FindErrorName(ULONG code);

// "ERROR_PATH_NOT_FOUND (3): path not found", "PMERR_INI_FILE_CORRUPT
// (0x1302): the file is not a profile or is damaged"; an unknown code gives
// "error 4711" (PM ids in hex).
std::string DescribeError(ULONG code);

}  // namespace os2::dos
