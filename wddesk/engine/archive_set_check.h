// The check a restore makes of an archive set before it changes anything.
//
// A control file may be cut short (an interrupted copy), damaged, or
// planted by any station that shares the archive location. A set is taken
// only when:
//  - it reads to its end, and its header comes first and whole: DESKTOP,
//    USERPROFILE, SYSTEMPROFILE, CONFIGSYS, each once, and no header line
//    after the first record;
//  - the header names a plausible desktop directory and two different
//    plausible profiles (deletable_directories.h), and CONFIGSYS a drive's
//    root CONFIG.SYS;
//  - every DIR, FILE and EA record names a full path (no "." or ".."
//    components) and its data file by a bare "%08d.DAT" name;
//  - the FILE records of both profiles are there, and their data files in
//    the archive location read as whole profiles that hold something;
//  - no record outside the two profiles would write over a running
//    profile.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace wddesk {

class WorkplaceSettings;

// 0 when the set may be restored, else the reason's code:
// ERROR_INVALID_DATA for a set whose lines say something impossible,
// ERROR_FILE_NOT_FOUND for a missing profile record or data file, or the
// error that kept the control file from being read. `what` gets the line
// or path at fault, when there is one.
APIRET CheckArchiveSetForRestore(const WorkplaceSettings& settings, std::string_view controlFile,
                                 std::string& what);

}  // namespace wddesk
