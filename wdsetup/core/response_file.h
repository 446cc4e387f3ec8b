// The installer's response file: lines that turn install options on or
// off. A key (any case) is followed by any run of blanks, "=", tabs,
// double quotes and commas; the option is on when the value begins with
// "YES" (any case) or "1", otherwise off. Every other line is ignored.
#pragma once

#include <string_view>

#include "dos/os2def.h"
#include "install_tables.h"

namespace wdsetup {

// Applies every recognised line of the text to the options.
void ApplyResponseText(std::string_view text, InstallOptions& options);
// Reads the file and applies it: 0, or the open's or read's error, the
// options then as they were.
APIRET ReadResponseFile(std::string_view path, InstallOptions& options);

}  // namespace wdsetup
