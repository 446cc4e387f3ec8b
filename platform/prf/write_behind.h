// Write-behind, for a writer that changes one profile very often: the
// shell's handle table adds a record for every new handle to a system
// profile of several hundred KB, and a write-back per record (the whole file
// rewritten and flushed) would cost hundreds of times the lookup it serves.
//
// Such a writer keeps its changes to itself for a moment, holding whatever
// cross-process lock keeps the other processes' changes out meanwhile, and
// registers here with the time its changes are due on disk. Until its Flush
// has written them (and it calls Unschedule), this layer
//  - calls Apply before any read in this process of an application the
//    writer covers, so every handle of the process sees the changes at once;
//  - calls Flush before this process writes any profile back (a write
//    through -1, -2 or 0, PrfFlushProfile, the close of a last handle,
//    PrfReset, FlushAllProfiles), so nothing durable the process writes can
//    name a change that is not on disk yet;
//  - calls Flush from a thread of its own when the change is due, and when
//    the process ends normally (exit, return from main), before the exit
//    list and the static objects go.
// A Flush that could not write (disk full) is tried again after a pause;
// the writer keeps its changes and its lock meanwhile. A process killed
// (kill -9) before its Flush loses the changes not written yet, which is the
// same as dying just before asking for them: the file itself is replaced
// atomically by every write-back, so it stays a valid profile throughout.
#pragma once

#include <chrono>

namespace os2::prf {

class DeferredWriter {
 public:
  virtual ~DeferredWriter() = default;
  // Whether the writer's changes may touch `app` (null: the application list).
  virtual bool Covers(const char* app) const = 0;
  // Puts the changes into the profile in memory (batched writes).
  virtual void Apply() = 0;
  // Writes them back; false when they could not be written yet.
  virtual bool Flush() = 0;
};

// The writer has changes that must be on disk by `due` (an earlier time
// already set stands). The first time in a process, and once the process's
// normal exit began, the writer is flushed at once instead.
void ScheduleFlush(DeferredWriter& writer, std::chrono::steady_clock::time_point due);
// The writer has nothing waiting any more (called by its Flush).
void Unschedule(DeferredWriter& writer);
// Flushes every registered writer now, waiting for a flush under way.
void FlushDeferredWriters();
// Applies the registered writers that cover `app`.
void ApplyDeferredWriters(const char* app);

}  // namespace os2::prf
