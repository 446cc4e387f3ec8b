// The shell's file-system handle table: every drive, directory and file the
// shell has given an object handle, kept in the running system profile in
// the layout OS/2's shell uses, so whatever reads OS/2's table reads ours.
//
// Where it lives. `PM_Workplace:ActiveHandles` key `HandlesAppName` names the
// application of the active table (zero-terminated text). While that key is
// missing the table is read from `PM_Workplace:Handles`; the first change
// then writes it to `PM_Workplace:Handles0` and sets the key. The table's
// application holds BLOCK1, BLOCK2, ... (read up to the first missing
// number), each at most 65,535 bytes; a record never straddles two blocks.
//
// Layout (all numbers little-endian):
//  - BLOCK1 starts with a 4-byte header: 16-bit highest handle given so far
//    (so a forgotten handle is not given again until the 16-bit space has
//    wrapped), then a 16-bit change stamp, drawn anew (random, not 0) on
//    every write, which lets a process check its cached copy cheaply.
//  - Then per drive a DRIV record followed by that drive's NODE records.
//  - DRIV: "DRIV", 16-bit 1, 16-bit handle of the drive's root NODE,
//    20 zero bytes, 16-bit n, the drive ("C:") and a zero byte: n + 33 bytes.
//    Readers skip it by searching the next "NODE" followed by the byte 1.
//  - NODE: "NODE", 16-bit 1, 16-bit handle, 16-bit parent handle (0 for a
//    drive's root), 20 reserved bytes (written as zero, ignored), 16-bit n,
//    the name (one path component as found on the host, case kept, or "C:"
//    for a root) and a zero byte: n + 33 bytes.
//
// Handles are 16 bits, never 0, unique in the table; the object handle of a
// file-system object is 0x30000 | handle. Names compare without regard to
// case, as paths do; a record whose handle repeats an earlier one is
// ignored, as OS/2's readers take the first.
//
// Several processes share the running system profile. A change holds an
// open-file-description lock on "<system profile host file>:handles" (a name
// no OS/2 program can see) from before it rereads the table until the table
// is on disk, so no two processes ever give one handle to two paths or two
// handles to one path, and none loses another's records.
//
// Write-behind: rewriting and flushing the whole system profile (hundreds of
// KB) for every new handle would cost hundreds of times the stat the lookup
// needs. So the process that changes the table keeps the lock and the
// changed table in memory for up to 50 ms after its first change, and then
// writes every changed block in one write-back (atomic replace, one flush)
// and releases the lock (prf/write_behind.h has the rules: what this
// process reads of the table sees the changes at once; any write-back of a
// profile by this process, PrfFlushProfile, PrfReset and a normal end of the
// process write them first, so nothing durable can name a handle the table
// on disk lacks). Another process that wants to change the table waits for
// the lock meanwhile; one that reads the table anew waits (2 s at most) for
// a held lock, so it reads the handles already given. A process killed
// (kill -9) in that window loses the handles it gave in it, as if it had
// died just before asking; the profile on disk stays the valid old one.
// Handles given but not yet written are never given again elsewhere: the
// lock is released only after the write.
//
// A change the drive could not store later is refused at once: a
// write-protected drive or read-only profile when the lock is taken, the
// drive's capacity fault for each new record (ERROR_WRITE_FAULT, the cause
// for TakeProfileWriteError). When a write-back still fails (the host disk
// full), the changes and the lock stay and the write is tried again after
// a pause (other processes that want to change the table wait meanwhile);
// further changes here fail with ERROR_WRITE_FAULT until it succeeds.
//
// Lookups that change nothing use a copy cached per process, kept while the
// profile layer's generation of the system profile is unchanged (the
// profile layer learns of a replaced file through an inotify watch, so an
// unchanged one costs no stat). A path asked again by its text (absolute,
// ASCII, found before under the names as given) is answered from the host
// path it led to while that copy is unedited and the system (drive map,
// drive faults) is the same: one stat tells the object is still there, and
// anything else resolves the path anew.
//
// Every call returns NO_ERROR or an OS/2 code: the path's own error from
// the drive layer (2, 3, 15, 21, 123, 206 ...), ERROR_FILE_NOT_FOUND for a
// path the table does not hold, ERROR_INVALID_HANDLE for an unknown handle,
// ERROR_ACCESS_DENIED for moving a drive's root, ERROR_NOT_ENOUGH_MEMORY
// when all 65,535 handles are taken, ERROR_INVALID_FUNCTION when no system
// profile is running, ERROR_WRITE_FAULT when the profile cannot be read or
// written (the table then stays as it was).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"
#include "dos/paths.h"

namespace os2::wps {

inline constexpr ULONG kFileSystemHandleClass = 3;  // high word of the object handle

constexpr ULONG FileSystemObjectHandle(USHORT handle) { return (kFileSystemHandleClass << 16) | handle; }
constexpr bool IsFileSystemObjectHandle(ULONG object) {
  return (object >> 16) == kFileSystemHandleClass && (object & 0xFFFF) != 0;
}

inline constexpr char kActiveHandlesApp[] = "PM_Workplace:ActiveHandles";
inline constexpr char kHandlesAppNameKey[] = "HandlesAppName";
inline constexpr char kDefaultHandlesApp[] = "PM_Workplace:Handles0";
inline constexpr char kFallbackHandlesApp[] = "PM_Workplace:Handles";
inline constexpr ULONG kMaxHandleBlock = 65535;

struct HandleEntry {
  USHORT handle = 0;
  USHORT parent = 0;    // 0 for a drive's root
  std::string name;     // "C:" for a root
  std::string path;     // full OS/2 path ("C:\" for a root); "" when a parent is missing
};

// The handle of an existing object (a path the drive layer resolves and
// finds); records are added for it and every missing component above it,
// from the root down. Asking again gives the same handle.
APIRET QueryPathHandle(std::string_view os2Path, USHORT& handle);
// The same for a path already resolved (so it is not resolved twice);
// ERROR_FILE_NOT_FOUND when it does not exist.
APIRET QueryPathHandle(const dos::ResolvedPath& path, USHORT& handle);
// The same for many paths under one lock and one write (a folder being
// populated); handles[i] belongs to paths[i]. On an error nothing is added.
APIRET QueryPathHandles(std::span<const std::string> paths, std::vector<USHORT>& handles);
// Only looks: ERROR_FILE_NOT_FOUND when the table holds no record for it.
// The path need not exist on the drive any more.
APIRET FindPathHandle(std::string_view os2Path, USHORT& handle);
// The full OS/2 path of a handle ("C:\Desktop", "C:\" for a root).
// ERROR_PATH_NOT_FOUND when a record on the way up is missing.
APIRET QueryHandlePath(USHORT handle, std::string& os2Path);
// Removes the record of a path and every record below it (the object was
// destroyed). ERROR_FILE_NOT_FOUND when the table holds none.
APIRET ForgetPath(std::string_view os2Path);
// The object at `oldPath` (and everything below it) now lives at `newPath`,
// keeping its handles. The new path's parent must exist (it gets records
// when it has none); a stale record already at the new path is forgotten.
APIRET MovePathHandle(std::string_view oldPath, std::string_view newPath);
// Every record in table order, with its path.
APIRET ListHandles(std::vector<HandleEntry>& entries);

// The records of one stored block as the table reader takes them (paths
// left empty), for tools that show a block; `first` for BLOCK1, whose
// header gives `lastGiven`.
std::vector<HandleEntry> DecodeHandleBlock(std::span<const std::byte> block, bool first, USHORT* lastGiven);

}  // namespace os2::wps
