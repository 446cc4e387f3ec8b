#include "write_back.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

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
// A disk with a cache of its own (most, and virtual disks above all) keeps
// what it was sent there until it is told to flush, and the writer's final
// flush then waits for all of it at once. Flushes along the way, one at a
// time and on a thread of their own, let the disk empty its cache while the
// writer still works: the final flush finds little left. They follow each
// other as long as files come (each waits for the disk, which bounds their
// number), from the first megabyte on: a writer of a few megabytes gains too.
constexpr off_t kFlushAfterBytes = 1 << 20;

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
        NoteWritten(std::move(fd));
        lock.lock();
      }
    }
  }

  // Counts the bytes of `fd` and, once enough are on their way and no
  // flush is at work, hands it to the flush thread.
  void NoteWritten(UniqueFd fd) {
    struct stat info {};
    if (::fstat(fd.Get(), &info) == 0) sinceFlush_ += info.st_size;
    if (sinceFlush_ < kFlushAfterBytes) return;
    std::lock_guard lock(flushMutex_);
    if (flushing_.Valid()) return;
    if (!flushStarted_) {
      std::thread([this] { Flush(); }).detach();
      flushStarted_ = true;
    }
    flushing_ = std::move(fd);
    sinceFlush_ = 0;
    flushAdded_.notify_one();
  }

  // The file's data, and with it what the disk holds in its cache.
  void Flush() {
    std::unique_lock lock(flushMutex_);
    for (;;) {
      flushAdded_.wait(lock, [this] { return flushing_.Valid(); });
      const int fd = flushing_.Get();
      lock.unlock();
      ::fdatasync(fd);
      lock.lock();
      flushing_.Reset();
    }
  }

  std::mutex mutex_;
  std::condition_variable added_;
  std::condition_variable roomFreed_;
  std::deque<UniqueFd> waiting_;
  bool started_ = false;
  off_t sinceFlush_ = 0;  // the write-back thread's own
  std::mutex flushMutex_;
  std::condition_variable flushAdded_;
  UniqueFd flushing_;
  bool flushStarted_ = false;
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
