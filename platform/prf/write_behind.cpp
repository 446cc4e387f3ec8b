#include "write_behind.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace os2::prf {
namespace {

using Clock = std::chrono::steady_clock;

// A flush that could not write waits this long before the next try, so a
// full disk is not hammered with rewrites of a large profile.
constexpr auto kRetryPause = std::chrono::milliseconds(250);

struct Scheduled {
  DeferredWriter* writer;
  Clock::time_point due;
};

struct Scheduler {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Scheduled> writers;
  std::atomic<std::size_t> count{0};  // writers.size(), read without the mutex
  std::thread thread;
  bool stopping = false;  // the process is ending: writers are flushed at once
};

// Never destroyed: profile calls made by static destructors still find it.
Scheduler& TheScheduler() {
  static Scheduler* scheduler = new Scheduler;
  return *scheduler;
}

std::vector<DeferredWriter*> Snapshot(Scheduler& scheduler) {
  std::lock_guard lock(scheduler.mutex);
  std::vector<DeferredWriter*> writers;
  for (const Scheduled& entry : scheduler.writers) writers.push_back(entry.writer);
  return writers;
}

// The scheduler's thread: flushes each writer when it is due.
void FlushWhenDue() {
  Scheduler& scheduler = TheScheduler();
  std::unique_lock lock(scheduler.mutex);
  while (!scheduler.stopping) {
    if (scheduler.writers.empty()) {
      scheduler.changed.wait(lock);
      continue;
    }
    auto first = std::min_element(scheduler.writers.begin(), scheduler.writers.end(),
                                  [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
    const Scheduled entry = *first;
    if (entry.due > Clock::now()) {
      scheduler.changed.wait_until(lock, entry.due);
      continue;
    }
    lock.unlock();
    const bool written = entry.writer->Flush();
    lock.lock();
    // A writer that wrote has unscheduled itself (a newer entry is due
    // later); one that could not is tried again after a pause.
    auto stale = [&entry](const Scheduled& other) { return other.writer == entry.writer && other.due <= entry.due; };
    if (written) std::erase_if(scheduler.writers, stale);
    for (Scheduled& other : scheduler.writers)
      if (stale(other)) other.due = Clock::now() + kRetryPause;
    scheduler.count = scheduler.writers.size();
  }
}

// Runs when the process ends normally. Registered with atexit after the
// statics the writers use were made (a writer is scheduled only once it
// works), so it runs before they go.
void FlushAtExit() {
  Scheduler& scheduler = TheScheduler();
  {
    std::lock_guard lock(scheduler.mutex);
    scheduler.stopping = true;
  }
  scheduler.changed.notify_all();
  if (scheduler.thread.joinable()) scheduler.thread.join();
  FlushDeferredWriters();
}

}  // namespace

void ScheduleFlush(DeferredWriter& writer, Clock::time_point due) {
  Scheduler& scheduler = TheScheduler();
  std::unique_lock lock(scheduler.mutex);
  if (scheduler.stopping || !scheduler.thread.joinable()) {
    // The first change of the process is written at once, and only then is
    // the exit handler registered: what a flush needs (statics of the file
    // layer made on first use) then exists before it, so it is still there
    // when the handler runs at exit.
    const bool first = !scheduler.stopping;
    lock.unlock();
    writer.Flush();
    if (!first) return;
    lock.lock();
    if (scheduler.thread.joinable()) return;
    static const bool registered = std::atexit(FlushAtExit) == 0;
    (void)registered;
    scheduler.thread = std::thread(FlushWhenDue);
    return;
  }
  auto it = std::find_if(scheduler.writers.begin(), scheduler.writers.end(),
                         [&writer](const Scheduled& entry) { return entry.writer == &writer; });
  if (it != scheduler.writers.end() && it->due <= due) return;
  if (it != scheduler.writers.end())
    it->due = due;
  else
    scheduler.writers.push_back({&writer, due});
  scheduler.count = scheduler.writers.size();
  scheduler.changed.notify_one();
}

void Unschedule(DeferredWriter& writer) {
  Scheduler& scheduler = TheScheduler();
  std::lock_guard lock(scheduler.mutex);
  std::erase_if(scheduler.writers, [&writer](const Scheduled& entry) { return entry.writer == &writer; });
  scheduler.count = scheduler.writers.size();
}

void FlushDeferredWriters() {
  Scheduler& scheduler = TheScheduler();
  if (scheduler.count == 0) return;
  // A writer stays registered until its Flush is done, and its Flush waits
  // for one under way on another thread: returning means written.
  for (DeferredWriter* writer : Snapshot(scheduler)) writer->Flush();
}

void ApplyDeferredWriters(const char* app) {
  Scheduler& scheduler = TheScheduler();
  if (scheduler.count == 0) return;
  for (DeferredWriter* writer : Snapshot(scheduler))
    if (writer->Covers(app)) writer->Apply();
}

}  // namespace os2::prf
