// The two engine operations whose code lives on its own branch until it is
// merged: the image restore and the new workplace. The worker calls them
// only through here, so the starters and the worker stay as they are when
// the engine's own functions arrive.
#pragma once

#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// 0 or an error code; 8 when memory runs out.
APIRET RunImageRestore(HAB hab, std::string_view controlFile);
// 1 when the new workplace runs (or could not be made, with its messages),
// 0 when the final reset failed, 8 when memory runs out.
ULONG RunNewWorkplace(HAB hab);

// Whether the two are the engine's real operations in this build.
bool RestoreAndNewWorkplaceBuilt();

}  // namespace wddesk
