// MAKEINI: builds or extends a profile from a resource script.
//
//   CODEPAGE 850                      (ignored, as is the rest of the line)
//   /* comments, also over several lines */   // and to the end of a line
//   STRINGTABLE REPLACEMODE
//   BEGIN
//     "PM_InstallObject" "Desktop;WPDesktop;?:\\" "OBJECTID=<WP_DESKTOP>"
//     "Some App" "Obsolete Key"        (two strings: the key is deleted)
//   END
//
// Each line of three strings is written as a string entry (value with its
// zero byte). In the strings "\\" stands for one backslash and "\"" for a
// double quote; any other backslash is itself ("C:\OS2" stays as it is).
// Keywords are case-insensitive, "{" and "}" stand for BEGIN and END, and
// commas between strings are ignored.
//
// In a block marked REPLACEMODE an entry replaces a key that exists; in a
// block without it (or marked REPLACEMODEOFF) a key that exists keeps its
// value and only new keys are added. Deletions apply in both modes.
//
// A line that cannot be read is reported on stderr with its line number
// and skipped; the valid entries are still written.
#pragma once

#include <string_view>

namespace os2::prf {

// Both paths are OS/2 paths. 0 when the profile was written from a script
// read without error, 1 otherwise (the script could not be read, a line was
// bad, or a write failed).
int BuildProfileFromScript(std::string_view profilePath, std::string_view scriptPath);

}  // namespace os2::prf
