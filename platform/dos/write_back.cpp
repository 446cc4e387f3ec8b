#include "write_back.h"

#include <fcntl.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace os2::dos {

namespace {

// Enough to keep the disk busy; few against the descriptor limit.
constexpr size_t kMostWaiting = 256;
// The thread gathers files into batches and is woken twice per batch, not
// once per file (a wake-up costs the writer a system call each time); a
// batch that stays smaller waits at most kLongestWait.
constexpr size_t kWakeAfter = 16;
constexpr auto kLongestWait = std::chrono::milliseconds(10);

class WriteBackThread {
 public:
  void Add(UniqueFd fd) {
    std::unique_lock lock(mutex_);
    if (!started_) {
      // Detached: at exit the waiting files are closed by the host, and
      // their data is written back all the same.
      std::thread([this] { Run(); }).detach();
      started_ = true;
    }
    roomFreed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
    waiting_.push_back(std::move(fd));
    if (waiting_.size() == 1 || waiting_.size() == kWakeAfter) added_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      added_.wait(lock, [this] { return !waiting_.empty(); });
      added_.wait_for(lock, kLongestWait, [this] { return waiting_.size() >= kWakeAfter; });
      while (!waiting_.empty()) {
        UniqueFd fd = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        roomFreed_.notify_one();
        ::sync_file_range(fd.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        fd.Reset();
        lock.lock();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable added_;
  std::condition_variable roomFreed_;
  std::deque<UniqueFd> waiting_;
  bool started_ = false;
};

// Never destroyed: the detached thread uses it until the process ends.
std::atomic<WriteBackThread*> theThread{nullptr};
// A forked child has none of its parent's threads, and the parent's lock
// may have been held at the fork: the child starts a new one. The parent's
// stays referenced so that no leak is reported.
WriteBackThread* parentsThread = nullptr;

void ForgetParentsThread() { parentsThread = theThread.exchange(nullptr); }

WriteBackThread& TheWriteBackThread() {
  static std::once_flag registered;
  std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, ForgetParentsThread); });
  WriteBackThread* current = theThread.load();
  if (current) return *current;
  auto* made = new WriteBackThread;
  if (theThread.compare_exchange_strong(current, made)) return *made;
  delete made;
  return *current;
}

}  // namespace

void StartWriteBack(UniqueFd fd) {
  if (fd.Valid()) TheWriteBackThread().Add(std::move(fd));
}

}  // namespace os2::dos
