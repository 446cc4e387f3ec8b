// Checking an archive set as a restore would read it, without changing
// anything: the control file complete (not an unfinished set, read to its
// end, its four header lines there, every line whole and every record
// readable), every data file it names present in the archive location with
// the size recorded for it, and every extended-attribute data file a valid
// attribute list (FEA2LIST) of exactly its own length.
//
// Sizes: an EA record gives the data file's exact length. A FILE record
// gives the larger of the saved file's length and its allocated size, so a
// data file may be shorter by less than one allocation unit but never
// longer; the unit of the drive it was saved from is not recorded, so the
// largest one a set may come from (64 KB clusters of FAT) is allowed. The two profiles are
// saved as fresh profile files rather than copies, so their data files are
// checked for a profile header that gives their own length instead.
//
// The same walk gives what a listing shows of a set (ArchiveSetSummary).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive_set_format.h"
#include "dos/os2def.h"

namespace wddesk {

inline constexpr ULONG kLargestAllocationUnit = 65536;

// One problem of a set: what is wrong, as a line for the user, and the
// error code it amounts to.
struct ArchiveProblem {
  APIRET code = NO_ERROR;
  std::string text;
};

struct ArchiveVerification {
  // NO_ERROR when the set reads whole; else the code of the first problem
  // (the open error, ERROR_FILE_NOT_FOUND for a missing data file,
  // ERROR_INVALID_DATA for an unfinished, cut or damaged control file or a
  // data file of the wrong size, ERROR_EA_LIST_INCONSISTENT for an
  // attribute file that is no valid list).
  APIRET code = NO_ERROR;
  std::vector<ArchiveProblem> problems;
};

// Checks the set of `controlFile`, its data files looked for in
// `archiveLocation` (where a restore takes them from).
ArchiveVerification VerifyArchiveSet(std::string_view controlFile, std::string_view archiveLocation);

// What a set holds, read from its control file and data files.
struct ArchiveSetSummary {
  std::string desktopDirectory, userProfile, systemProfile;
  ULONG items = 0;  // directories and files recorded
  ULONG bytes = 0;  // the data files' lengths together
  BOOL finished = FALSE;  // an empty control file belongs to an unfinished set
};

// 0, or the error of opening or reading the control file.
APIRET SummarizeArchiveSet(std::string_view controlFile, std::string_view archiveLocation,
                           ArchiveSetSummary& summary);

}  // namespace wddesk
