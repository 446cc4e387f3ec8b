// The desktop resource file of a new workplace: a copy of a user resource
// file (PM_InstallObject resource script, as MAKEINI reads it) in which the
// desktop entry makes the new workplace's own desktop directory.
//
// Every line that holds both "PM_InstallObject" and "WPDesktop" (case
// matters) becomes
//     "PM_InstallObject" "<name>;WPDesktop;?:\\" "OBJECTID=<WP_DESKTOP>"
// (two blanks first), with <name> the file name part of the new desktop
// directory: the shell creates the desktop at the boot drive's root ("?:\")
// under that name. In the script's strings "\\" stands for one backslash
// and "\"" for a double quote, so the location is written "?:\\" (a single
// backslash before the closing quote would read as an escaped quote and
// swallow the rest of the line), and a backslash or quote in the name is
// escaped the same way. Every other line is copied as it is; all lines are
// written with CR LF.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace wddesk {

inline constexpr char kDesktopResourceFileName[] = "\\KSUSERP.TMP";  // in the boot drive's root

// The desktop entry line for a desktop directory (without its line end).
std::string DesktopEntryLine(std::string_view desktopDirectory);
// The whole text of the desktop resource file made from a resource script.
std::string MakeDesktopResourceText(std::string_view userResourceText, std::string_view desktopDirectory);

// Writes the desktop resource file on the boot drive from `userResourceFile`
// and makes it the record's userResourceFile. 0; 5 when the resource file
// cannot be read or the desktop resource file written; 8 when memory runs
// out.
APIRET WriteDesktopResourceFile(std::string_view userResourceFile, std::string_view desktopDirectory);

}  // namespace wddesk
