// The file listing a walk over a tree will want next, read on a copy thread
// while the walk still backs up the folder before it: a listing stats every
// file it holds, and its reader would otherwise stop the copies while it
// reads.
//
// A listing is a picture of its folder at the time it was read. One read
// ahead is given out only while it is young (kFreshFor), no older than a
// folder's own listing gets by the time its last files are copied;
// otherwise the folder is listed again.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "copy_workers.h"
#include "directory_listing.h"

namespace wddesk {

class ListingAhead {
 public:
  static constexpr auto kFreshFor = std::chrono::milliseconds(50);

  ListingAhead(CopyWorkers& workers, ULONG attributes, ULONG level)
      : workers_(workers), attributes_(attributes), level_(level) {}
  // Waits for a listing still being read.
  ~ListingAhead() { Drop(); }
  ListingAhead(const ListingAhead&) = delete;
  ListingAhead& operator=(const ListingAhead&) = delete;

  // Starts reading the listing of `fileSpec`, in place of any read before.
  void Start(std::string fileSpec);
  // The listing of `fileSpec`: the one read ahead if it is that one and
  // fresh, else one read now.
  std::unique_ptr<DirectoryListing> Take(std::string_view fileSpec);

 private:
  void Drop();

  CopyWorkers& workers_;
  const ULONG attributes_, level_;
  std::string fileSpec_;
  std::chrono::steady_clock::time_point started_;
  std::unique_ptr<std::unique_ptr<DirectoryListing>> listing_;  // filled by the copy thread
  std::future<APIRET> read_;
};

}  // namespace wddesk
