// The installation and the removal of the suite, each run on a worker
// thread of its own. Every step is reported as a progress message; item
// failures are reported and the procedure goes on.
#pragma once

#include <span>
#include <string>

#include "dos/os2def.h"
#include "install_tables.h"
#include "progress_report.h"

namespace wdsetup {

struct SetupRun {
  std::string sourceDirectory;                 // upper case
  std::string targetDirectory = "C:\\KSY";     // upper case, no trailing backslash
  std::string responseFile;                    // read only when unattended
  bool unattended = false;
  InstallOptions options;
  ULONG versionMajor = 20;                     // the system's, read at start
  ULONG versionMinor = 45;
  ProgressReport report;
  std::span<const ClassEntry> classes = kClassTable;
};

enum class SetupOutcome {
  Completed,  // the last step was reached (item failures were reported)
  Aborted     // the target directories could not be made: nothing was done
};

SetupOutcome InstallSuite(SetupRun& run);
SetupOutcome RemoveSuite(const SetupRun& run);

}  // namespace wdsetup
