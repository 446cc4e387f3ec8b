#include "listing_ahead.h"

namespace wddesk {

void ListingAhead::Start(std::string fileSpec) {
  Drop();
  fileSpec_ = std::move(fileSpec);
  started_ = std::chrono::steady_clock::now();
  listing_ = std::make_unique<std::unique_ptr<DirectoryListing>>();
  read_ = workers_.Run([slot = listing_.get(), spec = fileSpec_, attributes = attributes_, level = level_] {
    *slot = std::make_unique<DirectoryListing>(spec, attributes, level);
    return NO_ERROR;
  });
}

std::unique_ptr<DirectoryListing> ListingAhead::Take(std::string_view fileSpec) {
  std::unique_ptr<DirectoryListing> taken;
  if (read_.valid() && fileSpec == fileSpec_) {
    read_.wait();
    // Its age counts from the start of the read, the older end of it.
    if (std::chrono::steady_clock::now() - started_ <= kFreshFor) taken = std::move(*listing_);
  }
  Drop();
  return taken ? std::move(taken) : std::make_unique<DirectoryListing>(fileSpec, attributes_, level_);
}

void ListingAhead::Drop() {
  if (read_.valid()) read_.wait();
  read_ = {};
  listing_.reset();
  fileSpec_.clear();
}

}  // namespace wddesk
