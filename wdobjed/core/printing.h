// Printing and saving what the editor and the Action Log hold. Printing
// goes through a temporary file in the current directory, TMPmmss.OMF
// (minutes and seconds of the current time), copied to the device PRN and
// deleted. The file is only ever one this call made new: when the name is
// taken the next seconds are tried, so a file the user keeps is neither
// printed nor deleted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"

namespace wdobjed {

// Prints the bytes as they stand. 0, or the error of the step that failed.
APIRET PrintText(std::string_view text);

// The Action Log's Print: each non-empty item followed by LF and CR.
std::string ActionLogPrintText(const std::vector<std::string>& items);

// The Action Log's Save...: appends each non-empty item followed by a CR
// alone to the file (created when missing; others may read it meanwhile,
// not write). 0, or the open's or write's error (the caller shows
// "Cannot open output file." for a failed open).
APIRET AppendActionLogItems(std::string_view path, const std::vector<std::string>& items);

}  // namespace wdobjed
