// A few threads that make a restore's file copies while the restore reads
// on. Creating a file and filling it waits on the host most of the time; a
// restore of thousands of small files spends most of its time there, one
// file after the other, when the host could make several at once.
//
// A copy is handed over as a function and its result comes back as a
// future; the caller takes the results in the order it handed the copies
// over, so that everything it reports stays in its own order. Made with
// one thread, they run the work handed over one piece after the other (a
// backup names its data files so: links into one folder wait for each
// other). The engine never touches windows, and neither do these threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/os2def.h"

namespace wddesk {

class CopyWorkers {
 public:
  // `threads` 0: as many as overlap the host's waits.
  explicit CopyWorkers(unsigned threads = 0) : threadCount_(threads) {}
  // Finishes the copies still queued, then ends the threads.
  ~CopyWorkers();
  CopyWorkers(const CopyWorkers&) = delete;
  CopyWorkers& operator=(const CopyWorkers&) = delete;

  // Queues `copy`; the threads start with the first one.
  std::future<APIRET> Run(std::function<APIRET()> copy);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::packaged_task<APIRET()>> copies_;
  std::vector<std::thread> threads_;
  bool ending_ = false;
  const unsigned threadCount_;
};

}  // namespace wddesk
