// Whether a host file may have changed since a cache last looked at it,
// answered without a path walk: caches that check a file on every use (the
// state file naming the running profiles, the running profiles themselves)
// would otherwise stat it each time, which costs as much as the lookup they
// serve.
//
// An inotify watch on the file's folder notes every event for its name
// (written, replaced by a rename, removed, its attributes changed) and
// every event that ends the watch (the folder removed or moved). The events
// of a change another process finished are queued before its call returns,
// so a check made after it sees them. Where no watch can be had (no
// inotify, no room for another watch, a network file system, whose remote
// changes raise no event) every check answers "may have changed", and the
// cache looks at the file as before.
//
// The events go to one inotify descriptor of the process (closed across
// exec). A child that forks and keeps using the layer without exec shares
// it and may take events meant for its parent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace os2::dos {

// While one is alive on a thread, the checks made there take the queued
// events once, at the first check: one call of the layer (a lookup that
// checks the state file and a profile) then costs one look at the queue,
// and a change that another process finishes during the call counts from
// the next call on, as if it had finished just after this one.
class HostWatchScope {
 public:
  HostWatchScope();
  ~HostWatchScope();
  HostWatchScope(const HostWatchScope&) = delete;
  HostWatchScope& operator=(const HostWatchScope&) = delete;
  // After the thread waited for another process (took its lock): the next
  // check takes the queue again, so it sees what that process wrote.
  static void LookAgain();
  // Names the thread's current look at the queue: one value for a whole
  // scope (until LookAgain), another for the next; 0 outside any scope. A
  // cache that looked once in a look may answer from what it found until
  // the look changes.
  static std::uint64_t CurrentLook();
};

class HostFileWatch {
 public:
  // `watchable` false: every check answers true (a file on a network drive).
  explicit HostFileWatch(std::filesystem::path file, bool watchable = true);
  ~HostFileWatch();
  HostFileWatch(const HostFileWatch&) = delete;
  HostFileWatch& operator=(const HostFileWatch&) = delete;

  const std::filesystem::path& File() const { return file_; }
  // True the first time, and when the file may have changed since the last
  // call (which the call forgets): the caller then looks at the file.
  bool TakeChanged();

  struct Entry;

 private:
  std::filesystem::path file_;
  std::shared_ptr<Entry> entry_;
};

}  // namespace os2::dos
