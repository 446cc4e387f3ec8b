// What the file dialog (and any directory chooser of the programs) lists of
// the emulated system, through the dos layer only: never a host path, never
// a host name that is no valid OS/2 name. No Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

namespace os2::pm {

// The mapped drives, upper-case letters in order ("C", "D" ...).
std::vector<char> ListDrives();

// The subdirectories and the files of an OS/2 directory ("C:\OS2"), each
// sorted without regard to case. Files match the OS/2 wildcard `pattern`
// ("*.LOG"; "*.*" or "*" for all) and have none of the hidden and system
// bits. Errors are those of DosFindFirst (3 path not found, 21 not ready
// ...); no more files (18) is no error.
APIRET ListDirectories(std::string_view directory, std::vector<std::string>& names);
APIRET ListFiles(std::string_view directory, std::string_view pattern, std::vector<std::string>& names);

// Splits a file dialog's starting text ("C:\LOGS\*.LOG", "*.RSP", "X.LOG",
// "D:") into the full directory ("C:\LOGS", from the current drive and
// directory where the text gives none) and the name or pattern ("*.LOG";
// empty when the text names only a directory). A directory that does not
// exist gives way to the current directory of that drive; when that cannot
// be read either, its error comes back (21 for a drive that is not ready,
// 15 for one that is not there) with `start` filled all the same.
struct FileDialogStart {
  std::string directory;  // "C:\" or "C:\LOGS"
  std::string name;
};
APIRET SplitStartingFile(std::string_view text, FileDialogStart& start);

// Whether a name holds an OS/2 wildcard ("*" or "?").
bool HasWildcard(std::string_view name);

}  // namespace os2::pm
