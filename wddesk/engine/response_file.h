// The response file (".RSP"): the preferences of backup, restore and
// switching as lines of "Keyword = value", loaded into or saved from the
// process-wide WorkplaceSettings record for one run. The settings profile is
// not touched.
//
// Reading: keywords are matched without regard to case; comment lines begin
// with "*", "REM", "//" or ";". Flags are YES when the value begins with
// "YES" (any case), numbers are a leading decimal integer (none gives 0),
// texts are the value up to a double quote, comma or tab, leading quotes
// skipped. The three lists (additional files, user and system applications
// to copy) are emptied first and filled in file order; single values take
// the last line. An empty LogFile turns logging off; an empty
// ArchiveLocation or list value changes nothing. CopyKey is accepted and
// ignored.
//
// Writing: ArchiveLocation (when set), LogFile or "DisableAudit = YES",
// MaxRevisionLevels, MaxResidentDesktops, PortableRestore, UpdateConfigSys,
// ReUseDefaultNames, CleanupAfterRestore, then one line per list entry, each
// ending in CR LF.
#pragma once

#include <optional>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// A given path becomes the record's response file; without one the record's
// response file is read. 0; 1 when the file cannot be opened (every setting
// then stays as it was); 8 when memory runs out.
APIRET ReadResponseFile(HAB hab, std::optional<std::string_view> path);

// Creates (replaces) the file. 0, or the error of creating or writing it,
// which is also reported as "Invalid File Specification" with the path.
APIRET WriteResponseFile(HAB hab, std::string_view path);

}  // namespace wddesk
