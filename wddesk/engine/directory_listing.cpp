#include "directory_listing.h"

#include <cstddef>
#include <cstring>

#include "dos/dos.h"

namespace wddesk {

namespace {
constexpr ULONG kListingBuffer = 64 * 1024;
constexpr ULONG kEntriesPerCall = 256;
}  // namespace

DirectoryListing::DirectoryListing(std::string_view fileSpec, ULONG attributes, ULONG level)
    : level_(level), buffer_(kListingBuffer) {
  ULONG count = kEntriesPerCall;
  error_ = DosFindFirst(fileSpec, &dir_, attributes, buffer_.data(), kListingBuffer, &count, level_);
  // A failed first call holds no search handle.
  open_ = error_ == NO_ERROR;
  if (open_) remaining_ = count;
}

DirectoryListing::~DirectoryListing() {
  if (open_) DosFindClose(dir_);
}

BOOL DirectoryListing::Refill() {
  if (!open_ || error_ != NO_ERROR) return FALSE;
  ULONG count = kEntriesPerCall;
  error_ = DosFindNext(dir_, buffer_.data(), kListingBuffer, &count);
  if (error_ != NO_ERROR) return FALSE;
  remaining_ = count;
  offset_ = 0;
  return remaining_ > 0;
}

BOOL DirectoryListing::Next(ListedEntry& out) {
  if (remaining_ == 0 && !Refill()) return FALSE;
  const std::byte* at = buffer_.data() + offset_;
  current_ = FILEFINDBUF4{};
  if (level_ == FIL_QUERYEASIZE) {
    std::memcpy(&current_, at, offsetof(FILEFINDBUF4, achName));
    const UCHAR length = current_.cchName;
    std::memcpy(current_.achName, at + offsetof(FILEFINDBUF4, achName), length);
    current_.achName[length] = '\0';
  } else {
    FILEFINDBUF3 standard{};
    std::memcpy(&standard, at, offsetof(FILEFINDBUF3, achName));
    std::memcpy(current_.achName, at + offsetof(FILEFINDBUF3, achName), standard.cchName);
    current_.achName[standard.cchName] = '\0';
    current_.oNextEntryOffset = standard.oNextEntryOffset;
    current_.fdateCreation = standard.fdateCreation;
    current_.ftimeCreation = standard.ftimeCreation;
    current_.fdateLastAccess = standard.fdateLastAccess;
    current_.ftimeLastAccess = standard.ftimeLastAccess;
    current_.fdateLastWrite = standard.fdateLastWrite;
    current_.ftimeLastWrite = standard.ftimeLastWrite;
    current_.cbFile = standard.cbFile;
    current_.cbFileAlloc = standard.cbFileAlloc;
    current_.attrFile = standard.attrFile;
    current_.cchName = standard.cchName;
  }
  --remaining_;
  offset_ = remaining_ > 0 ? offset_ + current_.oNextEntryOffset : 0;
  out.entry = &current_;
  return TRUE;
}

}  // namespace wddesk
