// The archive location: one flat directory holding any number of archive
// sets (archive_set_format.h for their files). This module names and
// allocates the files, opens and closes the set being written, lists sets
// by age, picks one by generation, deletes a set with its data files, and
// keeps at most MaxGenerations sets.
//
// Several stations may share one location: every number (data file, set)
// is taken by creating its file only if it does not exist, so a name that
// another station has just taken fails to create and the next is tried.
// Only "name taken" failures (the file exists, is read-only, or is held
// open: 110, 80, 5, 32, 33) move on to the next number; any other error (a
// missing location, a full or write-protected disk, ...) would fail for
// every number alike and is returned at once.
//
// A station that is killed leaves a set unfinished; archive_leftovers.h
// says who clears what.
//
// A set's age is the last-write date and time of its control file (2-second
// resolution), compared year, month, day, hour, minute, second.
//
// All operations work on the given record (its archive location, numbers,
// open set) on the engine's worker thread; nothing is locked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/new_file.h"
#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

class WorkplaceSettings;
struct ArchiveListing;

// Raises NextDataFileNumber to one more than the highest "*.DAT" number in
// the location (the decimal value of the name without extension) when that
// is higher. 0, or the listing's error (no data file at all is one, and
// changes nothing). The second form keeps the listing, for the backup's
// later steps (PruneArchiveSets).
APIRET ScanDataFiles(WorkplaceSettings& settings);
APIRET ScanDataFiles(WorkplaceSettings& settings, ArchiveListing& listing);

// Creates the next free data file (empty, closed) and returns its full
// path and bare name. With a log file set, reports 237 for the file taken
// and 235 for every number skipped.
APIRET AllocateDataFile(WorkplaceSettings& settings, std::string& fullPath, std::string& name);

// The same for a data file filled before it has a name (NewFile): the
// file is given the next free name, so that a name another station takes
// meanwhile costs no second copy. Numbers and reports as above.
APIRET PublishDataFile(WorkplaceSettings& settings, os2::dos::NewFile& file, std::string& fullPath,
                       std::string& name);

// The next data file name in turn, taken without a look at the location
// (NextDataFileNumber moves on): for a data file another thread names
// meanwhile, as PublishDataFile would, while the backup goes on. A name
// found taken then leaves the file to PublishDataFile. No reports: only a
// backup that logs nothing takes names this way.
std::string TakeNextDataFileName(WorkplaceSettings& settings);

// Whether the data file reports (237, 235, 236) are due: a log file is set.
BOOL LoggingOn(const WorkplaceSettings& settings);

// Gives back a data file that turned out not to be needed: deletes it,
// steps NextDataFileNumber back by one (unless 0) and, with a log file set,
// reports 236.
void ReleaseDataFile(WorkplaceSettings& settings, std::string_view fullPath, std::string_view name);

// Reserves the lowest free set number (its control file created empty,
// then its owner file), opens the working control file and the restore
// script for writing and keeps them in the record. A number whose owner or
// working file is there already belongs to a set another run is writing:
// the next is tried. Nothing is done when a set is open already. When the
// script cannot be created the reservation is undone and the script's
// error returned.
APIRET OpenArchiveSet(WorkplaceSettings& settings);

// Appends text to the open control file or restore script. The text is
// gathered and written in pieces rather than a host write per record (two
// for every file backed up): it reaches the file when the gathered
// text grows past kSetTextPiece, at FlushArchiveSet and when the set is
// closed or deleted. A write that fails (a short one is ERROR_DISK_FULL)
// fails the call that made it, and the data files named in the control
// file text it lost are deleted, since no record names them for a
// deletion of the set to find.
inline constexpr size_t kSetTextPiece = 64 * 1024;
APIRET WriteControlFile(WorkplaceSettings& settings, std::string_view text);
APIRET WriteRestoreScript(WorkplaceSettings& settings, std::string_view text);
// Writes the gathered text of the open set: a backup calls it after each
// folder of files, so that a backup killed loses the records of one folder
// at most (their data files are left to the location's clearing).
APIRET FlushArchiveSet(WorkplaceSettings& settings);

// Closes the open set and forgets it: the gathered text written, the
// script, then the working control file, flushed and moved over the
// reserved control file in one step, so a control file is either empty or
// complete. The first failure, after which nothing is published.
APIRET CloseArchiveSet(WorkplaceSettings& settings);

// Number of finished sets in the location (a control file that is not
// empty and has no working file beside it: an unfinished set is never a
// generation); `oldest` gets the full path of the oldest (the first met
// among equally old ones), or is emptied when there is none.
// The second form counts among the given control files only (full paths,
// looked at one by one), without a listing of the location.
ULONG CountArchiveSets(const WorkplaceSettings& settings, std::string& oldest);
ULONG CountArchiveSets(const std::vector<std::string>& controlFiles, std::string& oldest);
BOOL IsFinishedSet(std::string_view controlFile, ULONG controlFileSize);

// One control file of the location, with its last-write time.
struct ListedArchiveSet {
  std::string controlFile;  // full path
  FDATE date{};
  FTIME time{};
  BOOL finished = FALSE;  // an empty control file is a set still being written, or abandoned
};

// Every control file of the location, newest first; among equally old
// files the one listed later counts as newer. 0, or the listing's error.
APIRET ListArchiveSets(const WorkplaceSettings& settings, std::vector<ListedArchiveSet>& sets);

// The control file of generation RevisionLevel counted from the newest
// (0 = newest), or the oldest when there are fewer; among equally old files
// the one listed later counts as newer. Unfinished (empty) control files are
// left out. 0 with an empty path for a location without sets, else the
// listing's error.
APIRET FindArchiveSetByGeneration(const WorkplaceSettings& settings, std::string& controlFile);

// Deletes whatever files of a set are there, holding its owner file as a
// claim meanwhile (taken now with SetClaim::Take, unless this process
// holds it already; a claim another run holds fails with
// ERROR_SHARING_VIOLATION): the control file first (so the set vanishes
// at once), then every data file it and its working file name (in the
// control file's own directory, whatever their attributes), the working
// file, the restore script and last the owner file. 0, or the error that
// kept the control file from being deleted (then nothing else is).
enum class SetClaim { Held, Take };
APIRET DeleteSetFiles(std::string_view controlFile, SetClaim claim);

// Deletes a set with DeleteSetFiles; the open set is closed first,
// unpublished. Reports 162 and 191. 0, or 1 when the control file cannot be
// opened or deleted.
APIRET DeleteArchiveSet(WorkplaceSettings& settings, HAB hab, std::string_view controlFile);

// Clears the location's leftovers (archive_leftovers.h); then, while more
// than MaxGenerations finished sets exist (a limit of 0 counts as 1, so
// the newest set always stays), reports 229 and deletes the oldest; stops
// when the oldest cannot be deleted. Runs only after a set was written
// whole. The first form lists the location; the second works from the
// listing the backup began with (ScanDataFiles), so that a backup lists a
// shared location once.
void PruneArchiveSets(WorkplaceSettings& settings, HAB hab);
void PruneArchiveSets(WorkplaceSettings& settings, HAB hab, const ArchiveListing& listing);

}  // namespace wddesk
