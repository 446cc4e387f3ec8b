// Where the installer's progress messages go: the shared log when one was
// named, and the progress window when there is one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace wdsetup {

// What the window side receives, always as posted messages: a text (ending
// in a line feed) with its percentage, then one of finished or stopped.
struct ProgressSink {
  std::function<void(std::string text, ULONG percent)> progress;
  std::function<void()> finished;
  std::function<void()> stopped;
};

struct ProgressReport {
  std::string logFile;  // empty: no log
  ProgressSink sink;    // empty functions: no window
};

// Appends the text as a shared log line (no station name, 1000 ms) and
// hands the window the text with a line feed and the percentage.
void ReportProgress(const ProgressReport& report, std::string_view text, ULONG percent);
void ReportFinished(const ProgressReport& report);
void ReportStopped(const ProgressReport& report);

}  // namespace wdsetup
