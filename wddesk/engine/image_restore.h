// The image restore: turns an archive set back into a workplace on the boot
// drive and makes it the running one.
//
// The control file (archive_set_format.h) is read from top to bottom. Its
// header names the workplace the set was saved from (desktop directory,
// user and system profile, CONFIG.SYS); the first DIR or FILE record of the
// desktop or a profile chooses a slot for it (workplace_slots.h, with the
// shell test), and every path of the desktop tree and both profiles moves
// into that slot. Directories are created before the entries recorded after
// them, with names the target file system cannot hold converted
// (CreatePath); the entries recorded below a converted directory land in
// it. Data files are taken from the record's archive location, not from
// beside the control file.
//
// When the desktop moved, the restored directories have new shell handles:
// the folder entries of the restored user profile are re-keyed to them
// (RemapFolderHandles) and the running handle table, which holds the new
// handles, replaces the one of the restored system profile. The listed
// applications are carried over from the previously running profiles, the
// restart entries cleared, and the shell restarted on the restored pair
// (PrfReset); CONFIG.SYS then names it when updateConfigSys is set or a
// handle could not be had, and cleanupAfterRestore removes the previous
// workplace.
//
// Progress: 192 at the start, 193 per directory and file, 144, 145, 263
// for the header names, 259, 257, 258, 261, 260 for the closing steps and
// 194 at the end. Item errors are reported as 195 with a place number and
// the restore goes on with the next line.
//
// Choices of this implementation:
//  - The desktop prefix is replaced only at a component boundary (the
//    desktop directory itself, or a path going on with "\" after it), and
//    never again in a path that a whole-path rule has already moved, so
//    C:\DesktopNotes stays where it is and C:\Desktop0 never becomes
//    C:\Desktop00.
//  - Every directory whose name was converted is remembered (recorded path,
//    created path), and every later path below it, or naming it, is moved
//    there: the attribute block of a converted directory (its EA record)
//    and of a converted file reaches the converted object.
//  - The restored system profile's handle table is replaced whole by the
//    running one (each of the four applications deleted before it is
//    copied): a merge would keep blocks of the old table behind the new
//    ones, and their records would resolve handles to the wrong paths.
//  - When no slot can be chosen (every candidate is the running
//    workplace), the restore ends with that error (163) before anything is
//    written: restoring onto the running workplace's own names would
//    overwrite the profiles and desktop the shell is using.
//  - The previous workplace is removed only after the shell was restarted
//    on the restored one: if PrfReset fails, the shell still runs on it,
//    and the failure is reported (274).
//  - A restore that cannot write its target stops at that item: a drive
//    fault (invalid drive 15, write-protected 19, not ready 21, disk full
//    112) of any item, or any failure of a profile. It reports 161 or 163,
//    removes what it wrote into the slot (never a member of the running
//    workplace), puts back a CONFIG.SYS it had replaced from its
//    CONFIG.WDn copy, and neither resets the shell nor rewrites
//    CONFIG.SYS. Items missing or damaged in the set are reported (195)
//    and skipped as before.
//  - A desktop directory or profile created under a converted name takes
//    that name from then on (shell restart, CONFIG.SYS, on-line list).
//  - A control file that cannot be opened is reported (163 with 2).
//  - A file is copied out of the archive with its recorded bits and, when
//    the record after it is its EA record, with that block set over the
//    data file's EAs, in one step (os2::dos::CopyFileAs): its attributes
//    and EAs are written once, and the EA record has nothing left to do.
//    When that step fails, the copy, the bits and the EA record are done
//    one by one as before, each failure reported with its own place. The
//    "Restoring" line of a file follows its copy.
//  - The folder the restore made or found last is taken as it is for the
//    files recorded after it, without a walk down to it; a file name the
//    drive refuses (123, 206) is converted then, and the copy made again.
//  - Files that need none of the special steps (no profile, no CONFIG.SYS,
//    no name conversion, their folder made already) are copied on a few
//    copy threads (copy_workers.h) while the records are read on. Their
//    results, reports and the EA record right after each are taken in
//    record order before any other record is handled, so the progress
//    lines, the result and a stop come as they would one by one; a stop
//    waits for every copy still running before it empties the slot.
//  - The slot's mark is cleared without a flush of its own: the one flush
//    before the shell reset takes it to the disk.
//  - The restored directories' new handles are asked for together once
//    every record is in (one change of the shell's table), not each as it
//    is made; a batch the table does not take whole is asked for
//    directory by directory.
//  - The previous workplace is removed (cleanupAfterRestore) only when
//    CONFIG.SYS was rewritten: while it names the previous profiles, the
//    next system start needs them.
#pragma once

#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// Place numbers reported with string 195.
inline constexpr ULONG kPlaceRestoreEas = 3382;
inline constexpr ULONG kPlaceRestoreFileCopy = 3302;
inline constexpr ULONG kPlaceRestoreFileAttributes = 3320;
inline constexpr ULONG kPlaceRestoreDirectory = 3463;

// Restores the set of `controlFile` using the process-wide WorkplaceSettings
// record. 0 or the result of the last item written; 2 when the control file
// cannot be opened; 8 when memory runs out (the worker reports 248); the
// slot choice's error when there is no slot to restore into; the error of
// the item that stopped it when its target could not be written.
APIRET RestoreImage(HAB hab, std::string_view controlFile);

}  // namespace wddesk
