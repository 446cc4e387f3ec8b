// The image backup: saves the running workplace image into a new archive
// set. In order: the desktop directory tree (every directory before its
// subdirectories, a directory's own files after all of its subdirectories),
// the running user and system profiles (copied entry by entry into fresh
// profile files), then the additional files in list order. Every item
// leaves its record in the control file and its lines in the restore
// script (archive_set_format.h); extended attributes go to data files of
// their own. The set is closed and the oldest sets beyond MaxGenerations
// are deleted (archive_store.h).
//
// Progress: 155 at the start and 156 at the end, 158 per directory and 157
// per file. A failure that ends the backup is reported as 161 (disk full) or
// 163 (any other code) and the unfinished set is deleted; extended
// attributes that cannot be saved are reported first as 195 with the place
// number 2663 (directory) or 2453 (file).
//
// The stop request is looked at before the desktop tree, before the
// profiles and before each additional file, never inside a walk; a stop
// deletes the unfinished set and returns 0.
//
// Choices of this implementation:
//  - A record cannot hold a path with a double quote whole (no file system
//    of the system allows one; commas are recorded). Such an item is
//    reported as 195 with ERROR_INVALID_NAME (123) and the place
//    number 2664 (directory, left out with everything below it) or 2454
//    (file), and the backup goes on without it. A desktop directory or
//    profile path of that kind would make every record of the set restore
//    to the wrong place: the backup is refused (163 with 123) before any set
//    is made.
//  - A missing archive location fails the backup with 163 and the error of
//    the check, rather than ending silently as a success.
//  - A running profile whose data file cannot be opened as a profile fails
//    its item with ERROR_OPEN_FAILED instead of leaving an empty profile in
//    the set; a key that cannot be read is still left out silently.
//  - A data file allocated for an item whose copy, attribute save or
//    control file record failed is deleted again (no record names it, so
//    deleting the set would miss it): a failed backup leaves no data file
//    behind.
//  - A set that cannot be closed (its control file not published) is a
//    failure: reported, and the set deleted.
//  - A file's data file is filled before it takes its number (NewFile): it
//    appears whole, read-only and archived, and a number another station
//    took meanwhile costs no second copy. It holds the data only: the
//    file's EAs are in the EA data file, read in the same pass as the data
//    (the restore sets them from there), so no data file needs a companion.
//  - The data files of a listing's files are filled on copy threads, a
//    bounded number of files ahead; the backup's own thread takes them in
//    listing order and gives each its number, records and reports as if it
//    had copied it itself. On an archive drive of limited room each file is
//    copied in turn, so the file reported as not fitting is the same.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

class WorkplaceSettings;

// Place numbers reported with string 195.
inline constexpr int kPlaceDirectoryEas = 2663;
inline constexpr int kPlaceFileEas = 2453;
inline constexpr int kPlaceUnrecordableDirectory = 2664;
inline constexpr int kPlaceUnrecordableFile = 2454;

enum class ObjectHandles { Without, With };

// 0 or the error that ended the backup; 8 makes the worker report 248.
APIRET BackupImage(WorkplaceSettings& settings, HAB hab);
// Directory `path` and everything below it into the open set.
APIRET BackupDirectoryTree(WorkplaceSettings& settings, std::string_view path, ObjectHandles handles);
// The files matching `fileSpec` (wildcards allowed) into the open set; with
// a role ("USER", "SYSTEM") each file's data file is a copy of that running
// profile, entry by entry. No match adds nothing and succeeds; a missing
// directory fails with 3.
APIRET BackupFiles(WorkplaceSettings& settings, std::string_view fileSpec, ObjectHandles handles,
                   std::optional<std::string_view> role);

// Where a directory's Workplace Shell object handle comes from: the shell's
// WinQueryObject (which gives a directory a handle when it has none) unless
// a test sets another query; an empty function restores WinQueryObject.
using ObjectHandleQuery = std::function<ULONG(std::string_view path)>;
void SetObjectHandleQuery(ObjectHandleQuery query);

}  // namespace wddesk
