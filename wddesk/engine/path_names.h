// Small path helpers the slot, switch and on-line workplace code shares:
// paths on the boot drive, comparison without regard to case, and the parts
// of a name (drive and directory, file name, extension).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "dos/paths.h"

namespace wddesk {

// The boot drive's letter, 'C' when the system cannot tell.
using os2::dos::BootDriveLetter;
// A root-relative path ("\CONFIG.SYS") on the boot drive ("E:\CONFIG.SYS").
std::string OnBootDrive(std::string_view rootPath);
// Full paths compare without regard to case.
bool SamePath(std::string_view a, std::string_view b);
// A present, non-empty text.
inline bool IsSet(const std::optional<std::string>& text) { return text && !text->empty(); }

// "C:\OS2\OS2SYS.INI": directory part "C:\OS2\" (with its backslash),
// file name "OS2SYS", extension ".INI" (with its dot, empty when none).
struct PathParts {
  std::string directory;
  std::string fileName;
  std::string extension;
};
PathParts SplitPath(std::string_view path);

// The full form of a path (DosQueryPathInfo, full-name level): 0 or its error.
APIRET FullPathName(std::string_view path, std::string& full);

// Whether the file or directory is there (2 and 3 mean it is not; any
// other answer counts as there, so a drive that is not ready is never
// taken for free).
bool PathExists(std::string_view path);

}  // namespace wddesk
