// A whole file read at once through the layer (its sharing modes, faults
// and names), for programs that hold a file in memory: editors, readers of
// make files. Writing one back in one step is ReplaceFileContents
// (atomic_file.h).
#pragma once

#include <string>
#include <string_view>

#include "os2def.h"

namespace os2::dos {

// Opens the file read-only while others may go on writing it, and reads it
// to the end. 0, or the open's or read's error (2 when there is no such
// file; a directory cannot be opened).
APIRET ReadFileContents(std::string_view path, std::string& contents);

}  // namespace os2::dos
