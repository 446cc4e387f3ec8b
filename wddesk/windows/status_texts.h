// The status line texts of the main window: the string id explaining each
// command and control.
#pragma once

#include <optional>

#include "dos/os2def.h"

namespace wddesk::windows {

// None for an id the status line has no text for (it then shows nothing).
std::optional<ULONG> StatusTextId(ULONG commandOrControlId);

}  // namespace wddesk::windows
