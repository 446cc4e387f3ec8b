// The file-system services the workplace image engine is built on: deleting
// files and trees whatever their attributes, creating directory paths on any
// file system (short names with the long name kept in ".LONGNAME"), saving
// and restoring an object's whole EA list as one block, running programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

namespace wddesk {

// Longest path CreatePath takes (four times the system's maximum path).
inline constexpr size_t kMaxCreatePath = 780;
// DosResetBuffer's handle for "every file of the process and every drive".
inline constexpr HFILE kFlushEverything = 0xFFFF;

APIRET DeleteFiles(std::string_view fileSpec);
APIRET DeleteTree(std::string_view directory);
BOOL HasLongNames(std::string_view path);
BOOL IsValidName(std::string_view path);
BOOL DirectoryExists(std::string_view path);
BOOL MakeShortName(std::string& name);
APIRET CreatePath(std::string& path);
APIRET WriteLongName(std::string_view path, std::string_view longName);
APIRET SaveExtendedAttributes(std::string_view path, std::string_view dataFile, ULONG& size);
APIRET RestoreExtendedAttributes(std::string_view path, std::string_view dataFile);
// The attribute block of a data file as RestoreExtendedAttributes sets it:
// empty for an empty file; 255 when the block's length is not the file's.
APIRET ReadExtendedAttributes(std::string_view dataFile, std::vector<std::byte>& block);
APIRET RunProgram(std::string_view commandLine, RESULTCODES& result);

}  // namespace wddesk
