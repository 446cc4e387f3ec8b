// PrfReset restarts the shell on the new pair through a hook that the
// shell layer registers; without one, PrfReset only switches the pair.
#pragma once

#include "dos/os2def.h"

namespace os2::prf {

// Called after the running pair changed (CurrentSystemState names it);
// answers whether the shell came up on it.
using ShellRestartHook = BOOL (*)();
void SetShellRestartHook(ShellRestartHook hook);

}  // namespace os2::prf
