// A directory search (DosFindFirst/DosFindNext) as a loop over entries,
// closed on destruction. Entries come in the file system's listing order,
// many per call.
#pragma once

#include <string_view>
#include <vector>

#include "dos/os2def.h"
#include "dos/os2err.h"

namespace wddesk {

struct ListedEntry {
  const FILEFINDBUF4* entry;  // valid until the next call of Next
  std::string_view name() const { return {entry->achName, entry->cchName}; }
};

class DirectoryListing {
 public:
  // level FIL_STANDARD or FIL_QUERYEASIZE; with FIL_STANDARD the cbList of
  // an entry reads as 0.
  DirectoryListing(std::string_view fileSpec, ULONG attributes, ULONG level = FIL_STANDARD);
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  // The next entry; FALSE when the listing is over. Error() then tells why:
  // 0 (or ERROR_NO_MORE_FILES) at the end, another code on a failure.
  BOOL Next(ListedEntry& out);
  APIRET Error() const { return error_ == ERROR_NO_MORE_FILES ? NO_ERROR : error_; }
  APIRET RawError() const { return error_; }

 private:
  BOOL Refill();

  HDIR dir_ = HDIR_CREATE;
  BOOL open_ = FALSE;
  ULONG level_;
  APIRET error_ = NO_ERROR;
  std::vector<std::byte> buffer_;
  ULONG remaining_ = 0;
  size_t offset_ = 0;
  FILEFINDBUF4 current_{};
};

}  // namespace wddesk
