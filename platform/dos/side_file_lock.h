// An exclusive lock beside a host file, for read-modify-write cycles that
// several processes (and stations on a network mount) run on one file: the
// profile layer's write-backs, the shell's handle table and object store.
// It is an open-file-description lock on the side file "<host>:<suffix>"
// (a ':' keeps it out of every OS/2 program's sight), so it also keeps out
// other threads of this process; closing releases it.
#pragma once

#include <filesystem>
#include <string_view>

#include "os2def.h"

namespace os2::dos {

class SideFileLock {
 public:
  SideFileLock() = default;
  ~SideFileLock();
  SideFileLock(const SideFileLock&) = delete;
  SideFileLock& operator=(const SideFileLock&) = delete;

  // Waits for the lock; 0, or ERROR_WRITE_FAULT when it cannot be had.
  APIRET Take(const std::filesystem::path& hostFile, std::string_view suffix);
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace os2::dos
