// Whole text files for the engine's line-oriented readers and writers
// (CONFIG.SYS, response files): read at once, split into lines, written
// with CR LF line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

namespace wddesk {

// Reads the whole file (opened read-only, deny-none): 0 or the open's or
// read's error.
APIRET ReadTextFile(std::string_view path, std::string& contents);
// Creates the file, replacing an existing one, and writes the contents:
// 0, the open's error, or the write's (ERROR_DISK_FULL for a short write).
APIRET CreateTextFile(std::string_view path, std::string_view contents);
// The lines of a text, each without its LF and a CR before it; a final line
// without a line end counts, an empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);

inline constexpr char kLineEnd[] = "\r\n";

}  // namespace wddesk
