// How the slot, switch, on-line workplace and response file operations
// report: each step is a text of WDDESK's string table (strings.h) whose
// "%s" and "%d" fields are filled, in order, with already formatted
// arguments, and the line goes out through ReportProgress (progress.h).
#pragma once

#include <initializer_list>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"
#include "strings.h"

namespace wddesk {

// Reports the text of `id` with its fields replaced by the arguments.
void Report(HAB hab, StringId id, std::initializer_list<std::string_view> arguments = {});
// "Error %d occurred on line %d" with an error code and a place number.
void ReportError(HAB hab, APIRET code, ULONG place);
// An error that ends the operation: 161 for a full disk, else 163 with it.
void ReportOperationFailure(HAB hab, APIRET code);
// A PrfReset that failed: 274 with the profile layer's error (read from
// WinGetLastError of this thread, so right after the call).
void ReportResetFailure(HAB hab);

}  // namespace wddesk
