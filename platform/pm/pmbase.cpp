#include "pmbase.h"

#include <atomic>

namespace {
thread_local ERRORID lastError = 0;
std::atomic<HAB> nextAnchor{1};
}  // namespace

namespace os2::pm {
void SetLastError(ERRORID error, ERRORID severity) { lastError = (severity << 16) | error; }
}  // namespace os2::pm

HAB WinInitialize(ULONG) { return nextAnchor++; }

BOOL WinTerminate(HAB hab) { return hab != 0 ? TRUE : FALSE; }

ERRORID WinGetLastError(HAB) {
  ERRORID error = lastError;
  lastError = 0;
  return error;
}
