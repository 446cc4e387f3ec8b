#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "dos.h"

namespace {

struct ExitRoutine {
  ULONG order;
  PFNEXITLIST routine;
};

std::mutex exitListLock;
std::vector<ExitRoutine> exitRoutines;  // kept sorted by order, stable
bool exiting = false;

void RunExitList() {
  std::vector<ExitRoutine> routines;
  {
    std::lock_guard<std::mutex> hold(exitListLock);
    exiting = true;
    routines.swap(exitRoutines);
  }
  for (const ExitRoutine& entry : routines) entry.routine(TC_EXIT);
}

APIRET AddExitRoutine(ULONG order, PFNEXITLIST routine) {
  static const bool registered = std::atexit(RunExitList) == 0;
  if (!registered) return ERROR_NOT_ENOUGH_MEMORY;
  std::lock_guard<std::mutex> hold(exitListLock);
  auto same = [&](const ExitRoutine& entry) { return entry.routine == routine; };
  std::erase_if(exitRoutines, same);
  auto after = std::upper_bound(exitRoutines.begin(), exitRoutines.end(), order,
                                [](ULONG wanted, const ExitRoutine& entry) { return wanted < entry.order; });
  exitRoutines.insert(after, {order, routine});
  return NO_ERROR;
}

APIRET RemoveExitRoutine(PFNEXITLIST routine) {
  std::lock_guard<std::mutex> hold(exitListLock);
  const size_t removed = std::erase_if(exitRoutines, [&](const ExitRoutine& entry) { return entry.routine == routine; });
  return removed ? NO_ERROR : ERROR_INVALID_FUNCTION;
}

}  // namespace

APIRET DosExitList(ULONG orderCode, PFNEXITLIST routine) {
  switch (orderCode & 0xFF) {
    case EXLST_ADD:
      return routine ? AddExitRoutine((orderCode >> 8) & 0xFF, routine) : ERROR_INVALID_PARAMETER;
    case EXLST_REMOVE:
      return routine ? RemoveExitRoutine(routine) : ERROR_INVALID_PARAMETER;
    case EXLST_EXIT: {
      std::lock_guard<std::mutex> hold(exitListLock);
      return exiting ? NO_ERROR : ERROR_INVALID_FUNCTION;
    }
    default:
      return ERROR_INVALID_DATA;
  }
}
