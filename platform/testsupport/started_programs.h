// Programs of the emulated system started as the shell starts them: from a
// program object on the desktop (DosExecPgm, the program's own process),
// watched through what they leave on the host and ended with SIGTERM, as
// the end of a window run expects.
#pragma once

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "wps/object_table.h"
#include "wps/shell_start.h"
#include "wps/winobject_api.h"
#include "wps/wpabstract.h"

namespace os2::test {

// Adds "SET NAME=value" to the boot drive's CONFIG.SYS (host folder
// `bootDrive`) and starts the system, so programs get it.
inline bool BootWithSetting(const std::filesystem::path& bootDrive, const std::string& setting) {
  std::ofstream(bootDrive / "CONFIG.SYS", std::ios::app) << "SET " << setting << "\r\n";
  return os2::wps::BootSystem() == 0;
}

// Makes a program object on the desktop with `setup` and opens it: the
// started process's id, 0 when it did not start.
inline pid_t StartProgramObject(const std::string& setup) {
  HOBJECT object = WinCreateObject("WPProgram", "Started", setup.c_str(), "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
  auto* program = object ? dynamic_cast<WPProgram*>(os2::wps::WakeObject(object)) : nullptr;
  if (!program) return 0;
  return static_cast<pid_t>(program->wpOpen(0, OPEN_RUNNING, 0));
}

inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// SIGTERM, then waits for the process to be gone (the platform collects it).
inline bool EndProcess(pid_t pid) {
  if (pid <= 0) return false;
  ::kill(pid, SIGTERM);
  return WaitFor([pid] { return ProcessIsGone(pid); });
}

}  // namespace os2::test
