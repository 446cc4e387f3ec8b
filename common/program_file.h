// The program file a process was started as, on the host.
//
// The programs in the distribution folder (WDDESK.EXE, WDSETUP.EXE) are
// launcher scripts of the build's executables, which lie outside every
// emulated drive; a launcher names itself in a variable of its program's
// own (WDDESK_PROGRAM_FILE, WDSETUP_PROGRAM_FILE), so an installed copy
// knows where it was installed. Without that variable it is the executable.
#pragma once

#include <filesystem>

namespace common {

// Empty when neither can be read.
std::filesystem::path ProgramFile(const char* launcherVariable);

}  // namespace common
