// The new workplace operation, whose engine code lives on its own branch
// until it is merged. The worker calls it only through here, so the starter
// and the worker stay as they are when the engine's own function arrives.
#pragma once

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// 1 when the new workplace runs (or could not be made, with its messages),
// 0 when the final reset failed, 8 when memory runs out.
ULONG RunNewWorkplace(HAB hab);

// Whether it is the engine's real operation in this build.
bool NewWorkplaceBuilt();

}  // namespace wddesk
