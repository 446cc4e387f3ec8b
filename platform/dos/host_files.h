// What the file calls (files.cpp, find.cpp, fileops.cpp, new_file.cpp) share on the host
// side: owned descriptors, the sharing-mode locks, the drive capacity fault,
// copying data between descriptors,
// the status fields of FILESTATUS/FILEFINDBUF, and the host object behind an
// open HFILE for the other calls of the layer.
//
// Sharing modes are open-file-description locks (F_OFD_SETLK) on four 1-byte
// marker ranges far beyond any real data: ACCESS_READ, ACCESS_WRITE,
// DENY_READ, DENY_WRITE. An open takes shared locks on the markers of its own
// access and deny modes first and only then asks (F_OFD_GETLK) whether another
// description holds a conflicting marker, so of two racing opens at least one
// sees the other. Such locks belong to the open description, not the process,
// and so work between threads, between processes and on network mounts.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "os2def.h"
#include "prefix.h"

namespace os2::dos {

// A host file descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset();

 private:
  int fd_ = -1;
};

// Gives the file open as `fd` (made unnamed, O_TMPFILE) the host name
// `name`; never replaces an entry there (errno EEXIST). 0, or -1 with errno
// set as linkat sets it.
int LinkUnnamedFile(int fd, const std::filesystem::path& name);

// --- Sharing ------------------------------------------------------------------
struct ShareMode {
  bool read = false;       // this open reads
  bool write = false;      // this open writes
  bool denyRead = false;   // others may not read
  bool denyWrite = false;  // others may not write
};

// From DosOpen's open mode (access and share fields); false when either
// field holds no valid value.
bool ShareModeFromOpenMode(ULONG openMode, ShareMode& mode);

// Takes the markers of `mode` on `fd` (opened for reading) and checks them
// against every other open description of the file:
// ERROR_SHARING_VIOLATION (32) on a conflict. The caller closes `fd` on
// failure, which drops what was taken.
APIRET TakeShareLocks(int fd, const ShareMode& mode);
// The same for a file no other description can have open yet (made
// unnamed): the markers only, no check.
APIRET TakeShareLocksOfNewFile(int fd, const ShareMode& mode);

// Gives up the write-access marker again: for an open that wrote only while
// it replaced the file (a read-only open that truncates).
void DropWriteAccessMarker(int fd);

// Gives up every marker: for a descriptor kept open after its owner is done
// with the file (closed later by the layer), which must not keep others out.
void DropShareMarkers(int fd);

// ERROR_SHARING_VIOLATION when any open description holds the file (any
// marker): deleting or renaming it now would pull it from under a user.
APIRET CheckNotHeldOpen(const std::filesystem::path& hostFile);

// --- Capacity fault -------------------------------------------------------------
// Bytes of all regular host files below the drive's folder (companions
// included: they take room on a real disk too).
std::uint64_t DriveUsedBytes(const DriveConfig& drive);
// ERROR_DISK_FULL when the drive has a capacity and `growth` more bytes
// would pass it.
APIRET CheckCapacity(const DriveConfig& drive, std::uint64_t growth);

// --- Copying data -------------------------------------------------------------
// Copies `size` bytes from the current position of `in` to that of `out`:
// copy_file_range (reflinks, server-side copies), else sendfile, else plain
// reads and writes. A source that got shorter meanwhile ends the copy early.
APIRET CopyBytes(int in, int out, std::uint64_t size);

// --- Status fields ----------------------------------------------------------------
// The fields FILESTATUS3/4 and FILEFINDBUF3/4 have in common.
struct StatusFields {
  FDATE fdateCreation{};
  FTIME ftimeCreation{};
  FDATE fdateLastAccess{};
  FTIME ftimeLastAccess{};
  FDATE fdateLastWrite{};
  FTIME ftimeLastWrite{};
  ULONG cbFile = 0;
  ULONG cbFileAlloc = 0;
  ULONG attrFile = 0;
};

// Local date and time of a host time stamp, clamped to what FDATE holds
// (1980-01-01 .. 2107-12-31).
void PackDateTime(std::int64_t seconds, FDATE& date, FTIME& time);
// Size rounded up to the drive's allocation unit (0 for an empty file).
ULONG AllocatedSize(std::uint64_t size, const DriveConfig& drive);
// Host has no creation time worth the name: creation is the last write.
// Directories report size 0 and carry FILE_DIRECTORY.
StatusFields StatusFromHost(const struct stat& info, ULONG attributes, const DriveConfig& drive);

template <class Status>
void CopyStatusFields(const StatusFields& from, Status& to) {
  to.fdateCreation = from.fdateCreation;
  to.ftimeCreation = from.ftimeCreation;
  to.fdateLastAccess = from.fdateLastAccess;
  to.ftimeLastAccess = from.ftimeLastAccess;
  to.fdateLastWrite = from.fdateLastWrite;
  to.ftimeLastWrite = from.ftimeLastWrite;
  to.cbFile = from.cbFile;
  to.cbFileAlloc = from.cbFileAlloc;
  to.attrFile = from.attrFile;
}

// --- Open handles for the other calls ----------------------------------------------
// The host object behind an open HFILE (DosEnumAttribute by handle and the
// like). ERROR_INVALID_HANDLE for an unknown handle or a standard one.
APIRET HostPathOfFile(HFILE file, std::filesystem::path& host);

}  // namespace os2::dos
