#include "engine_operations.h"

#include "dos/os2err.h"
#include "engine/progress.h"

namespace wddesk {

// Until the engine's new workplace is merged, the run says so in its log
// and fails, rather than reporting a success.
ULONG RunNewWorkplace(HAB hab) {
  ReportProgress(hab, "The new workplace creation is not built yet", 0);
  return ERROR_NOT_SUPPORTED;
}

bool NewWorkplaceBuilt() { return false; }

}  // namespace wddesk
