// What the platform itself (tools, provisioning, tests) needs of the
// profile layer beyond the OS/2 calls of prf.h.
//
// Sharing: within one process every handle to one file (by path, or -1/-2
// naming the same file; compared as resolved host paths) works on one
// in-memory profile, guarded by a mutex, so a write is seen by every handle
// at once.
//
// Durability across processes:
//  - Writes through -1, -2 or 0 are written back at once.
//  - Writes through a handle from PrfOpenProfile are kept in memory (with a
//    log of the changes) until PrfCloseProfile of the last such handle,
//    PrfFlushProfile, the next write-through to the same file, or the end
//    of the process, so copying a profile key by key stays linear.
//  - A write-back holds an open-file-description lock on "NAME:lock" beside
//    the profile (a name no OS/2 program can see), rereads the file when its
//    identity (device, inode, size, mtime, ctime) changed since it was read,
//    replays this process's logged changes in order on top of it, and
//    replaces the file atomically. So writers in several processes never
//    lose each other's keys; for the same key the last write-back wins.
//  - A writer may hold its changes back for a moment (write-behind, for
//    the shell's handle table): write_behind.h says when they are written.
//  - Reads through -1, -2 or 0 check the file first and reload it when
//    another process replaced it (unless changes of this process are still
//    waiting): an inotify watch on its folder tells whether it may have
//    changed, and only then is it stat'ed (every time on a network drive,
//    whose remote changes raise no event; dos/host_watch.h). Reads through
//    an opened handle are served from memory until it is closed: a program
//    sees its own profile as it left it.
#pragma once

#include <cstdint>

#include "prf.h"

namespace os2::prf {

// Writes the changes waiting on the file behind `hini` now. TRUE when
// nothing was waiting.
BOOL PrfFlushProfile(HINI hini);
// The same for every profile of the process (also run at exit).
void FlushAllProfiles();
// A number that changes whenever what `hini` answers may have changed (a
// write of this process, or a reload after another process replaced the
// file), never the same for two files; 0 when it cannot be read. For
// caches of values derived from a profile.
std::uint64_t PrfProfileGeneration(HINI hini);
// For a writer that holds its changes back (write_behind.h) and must refuse
// at once what could not be written later: FALSE, with the cause left for
// TakeProfileWriteError, when the file behind `hini` cannot be written at
// all (a write-protected drive, a read-only file), or not once it is
// `moreBytes` larger than it is on disk (the drive's capacity).
BOOL PrfCheckWritable(HINI hini);
BOOL PrfCheckRoom(HINI hini, ULONG moreBytes);

}  // namespace os2::prf
