// The two archive inquiries of the command line; neither changes anything.
//  - /LIST: the archive sets of the record's archive location, newest
//    first, one line each: the number a restore (/REV) and /VERIFY take,
//    the control file, its time, the desktop, user and system profile, the
//    items recorded and the bytes of the data files. Sets still being
//    written (or abandoned) follow, marked "unfinished", without a number.
//  - /VERIFY=n: the set n (0, the newest, when no number is given) checked
//    as a restore reads it (engine/archive_verify.h); each problem a line.
// Reports go to stdout; a location that cannot be listed, or a set number
// that is not there, goes to stderr.
#pragma once

#include "dos/os2def.h"

namespace wddesk {

class WorkplaceSettings;

// Exit codes: 0 listed; 1 the location could not be listed.
int ListArchiveSetsCommand(const WorkplaceSettings& settings);
// Exit codes: 0 the set reads whole; 2 it has problems; 1 there is no set n.
int VerifyArchiveSetCommand(const WorkplaceSettings& settings, ULONG generation);

}  // namespace wddesk
