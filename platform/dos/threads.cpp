#include "threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "os2err.h"

namespace {

struct ThreadEntry {
  // A thread nobody waited for is left to end by itself.
  ~ThreadEntry() {
    if (thread.joinable()) thread.detach();
  }
  std::thread thread;
  std::atomic<bool> done{false};
  std::atomic<bool> killRequested{false};
};

struct ThreadTable {
  std::mutex mutex;
  std::map<TID, std::shared_ptr<ThreadEntry>> threads;
  TID next = 2;  // thread 1 is the main thread
};
ThreadTable& Threads() {
  static ThreadTable table;
  return table;
}
thread_local std::shared_ptr<ThreadEntry> currentThread;

struct EventSem {
  std::mutex mutex;
  std::condition_variable posted;
  ULONG postCount = 0;
};
struct EventTable {
  std::mutex mutex;
  std::map<HEV, std::shared_ptr<EventSem>> events;
  HEV next = 1;
};
EventTable& Events() {
  static EventTable table;
  return table;
}
std::shared_ptr<EventSem> FindEvent(HEV event) {
  EventTable& table = Events();
  std::lock_guard lock(table.mutex);
  auto it = table.events.find(event);
  return it == table.events.end() ? nullptr : it->second;
}

}  // namespace

APIRET DosCreateThreadPointer(TID* tid, PFNTHREADPOINTER function, void* argument, ULONG) {
  if (!tid || !function) return ERROR_INVALID_PARAMETER;
  auto entry = std::make_shared<ThreadEntry>();
  ThreadTable& table = Threads();
  std::lock_guard lock(table.mutex);
  *tid = table.next++;
  entry->thread = std::thread([entry, function, argument] {
    currentThread = entry;
    function(argument);
    entry->done = true;
  });
  table.threads[*tid] = entry;
  return NO_ERROR;
}

APIRET DosCreateThread(TID* tid, PFNTHREAD function, ULONG argument, ULONG, ULONG stackSize) {
  if (!function) return ERROR_INVALID_PARAMETER;
  // The ULONG argument travels inside the pointer slot.
  struct Call {
    PFNTHREAD function;
    ULONG argument;
  };
  auto* call = new Call{function, argument};
  APIRET rc = DosCreateThreadPointer(
      tid,
      [](void* raw) {
        std::unique_ptr<Call> call(static_cast<Call*>(raw));
        call->function(call->argument);
      },
      call, stackSize);
  if (rc != NO_ERROR) delete call;
  return rc;
}

APIRET DosWaitThread(TID* tid, ULONG option) {
  if (!tid) return ERROR_INVALID_PARAMETER;
  ThreadTable& table = Threads();
  std::shared_ptr<ThreadEntry> entry;
  {
    std::lock_guard lock(table.mutex);
    auto it = table.threads.find(*tid);
    if (it == table.threads.end()) return ERROR_INVALID_THREADID;
    entry = it->second;
  }
  if (option == DCWW_NOWAIT && !entry->done) return ERROR_THREAD_NOT_TERMINATED;
  if (entry->thread.get_id() == std::this_thread::get_id()) return ERROR_INVALID_THREADID;
  {
    std::lock_guard lock(table.mutex);
    if (!table.threads.count(*tid)) return NO_ERROR;  // another waiter took it
    table.threads.erase(*tid);
  }
  if (entry->thread.joinable()) entry->thread.join();
  return NO_ERROR;
}

APIRET DosKillThread(TID tid) {
  ThreadTable& table = Threads();
  std::lock_guard lock(table.mutex);
  auto it = table.threads.find(tid);
  if (it == table.threads.end()) return ERROR_INVALID_THREADID;
  it->second->killRequested = true;
  return NO_ERROR;
}

bool DosThreadKillPending() { return currentThread && currentThread->killRequested; }

APIRET DosCreateEventSem(PCSZ, HEV* event, ULONG, BOOL posted) {
  if (!event) return ERROR_INVALID_PARAMETER;
  auto sem = std::make_shared<EventSem>();
  sem->postCount = posted ? 1 : 0;
  EventTable& table = Events();
  std::lock_guard lock(table.mutex);
  *event = table.next++;
  table.events[*event] = sem;
  return NO_ERROR;
}

APIRET DosPostEventSem(HEV event) {
  auto sem = FindEvent(event);
  if (!sem) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(sem->mutex);
  bool already = sem->postCount > 0;
  ++sem->postCount;
  sem->posted.notify_all();
  return already ? ERROR_ALREADY_POSTED : NO_ERROR;
}

APIRET DosResetEventSem(HEV event, ULONG* postCount) {
  auto sem = FindEvent(event);
  if (!sem) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(sem->mutex);
  if (postCount) *postCount = sem->postCount;
  bool wasReset = sem->postCount == 0;
  sem->postCount = 0;
  return wasReset ? ERROR_ALREADY_RESET : NO_ERROR;
}

APIRET DosWaitEventSem(HEV event, ULONG timeout) {
  auto sem = FindEvent(event);
  if (!sem) return ERROR_INVALID_HANDLE;
  std::unique_lock lock(sem->mutex);
  auto isPosted = [&] { return sem->postCount > 0; };
  if (timeout == SEM_INDEFINITE_WAIT) {
    sem->posted.wait(lock, isPosted);
    return NO_ERROR;
  }
  return sem->posted.wait_for(lock, std::chrono::milliseconds(timeout), isPosted) ? NO_ERROR : ERROR_TIMEOUT;
}

APIRET DosQueryEventSem(HEV event, ULONG* postCount) {
  auto sem = FindEvent(event);
  if (!sem || !postCount) return sem ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
  std::lock_guard lock(sem->mutex);
  *postCount = sem->postCount;
  return NO_ERROR;
}

APIRET DosCloseEventSem(HEV event) {
  EventTable& table = Events();
  std::lock_guard lock(table.mutex);
  return table.events.erase(event) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
