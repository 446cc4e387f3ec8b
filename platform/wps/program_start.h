// What a program object's start adds to DosExecPgm: the environment the
// system start gave (CONFIG.SYS's SET lines, `os2ctl boot`) with the
// object's own SET lines on top, and its startup directory as the current
// drive and directory while the program is started.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "dos/os2def.h"

namespace os2::wps {

// A DosExecPgm environment block ("NAME=value\0...\0\0"): the emulated
// environment, then `programLines` ("NAME=value", as SET NAME=value set
// them), which win over a variable of the same name (names upper case, as
// the emulated environment keeps them). Lines without a name are left out.
std::string ProgramEnvironment(const std::vector<std::string>& programLines);

// While it lives, `directory` (a full OS/2 path; empty: nothing changes)
// is the current drive and directory of the process, for the child that
// DosExecPgm starts in it; the old drive and directories come back at its
// end. Program starts take turns (the current directory is the process's).
class StartupDirectory {
 public:
  explicit StartupDirectory(const std::string& directory);
  ~StartupDirectory();
  StartupDirectory(const StartupDirectory&) = delete;
  StartupDirectory& operator=(const StartupDirectory&) = delete;
  // NO_ERROR, or why the directory could not be made current (3, 15 ...).
  APIRET rc() const { return rc_; }

 private:
  std::unique_lock<std::mutex> turn_;
  APIRET rc_ = 0;
  bool changed_ = false;
  ULONG oldDisk_ = 0;
  std::string oldDirOfOldDisk_, oldDirOfNewDisk_;
  ULONG newDisk_ = 0;
};

}  // namespace os2::wps
