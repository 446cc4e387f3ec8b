#include "engine_operations.h"

#include "dos/os2err.h"
#include "engine/progress.h"

namespace wddesk {

// Until the engine's restore and new workplace are merged, the run says so
// in its log and fails, rather than reporting a success.
static ULONG NotBuilt(HAB hab, std::string_view what) {
  ReportProgress(hab, std::string(what) + " is not built yet", 0);
  return ERROR_NOT_SUPPORTED;
}

APIRET RunImageRestore(HAB hab, std::string_view) { return NotBuilt(hab, "The workplace image restore"); }

ULONG RunNewWorkplace(HAB hab) { return NotBuilt(hab, "The new workplace creation"); }

bool RestoreAndNewWorkplaceBuilt() { return false; }

}  // namespace wddesk
