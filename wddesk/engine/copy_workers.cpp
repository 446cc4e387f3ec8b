#include "copy_workers.h"

#include <algorithm>
#include <utility>

namespace wddesk {
namespace {

// Enough to overlap the host's waits; more only queue on the folder's lock.
unsigned ThreadCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
}

}  // namespace

CopyWorkers::~CopyWorkers() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::future<APIRET> CopyWorkers::Run(std::function<APIRET()> copy) {
  std::packaged_task<APIRET()> task(std::move(copy));
  std::future<APIRET> result = task.get_future();
  {
    std::lock_guard lock(mutex_);
    if (threads_.empty())
      for (unsigned i = 0; i < (threadCount_ ? threadCount_ : ThreadCount()); ++i)
        threads_.emplace_back([this] { Work(); });
    copies_.push_back(std::move(task));
  }
  queued_.notify_one();
  return result;
}

void CopyWorkers::Work() {
  for (;;) {
    std::packaged_task<APIRET()> task;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return ending_ || !copies_.empty(); });
      if (copies_.empty()) return;
      task = std::move(copies_.front());
      copies_.pop_front();
    }
    task();
  }
}

}  // namespace wddesk
