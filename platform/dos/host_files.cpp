#include "host_files.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <ctime>

#include "errors.h"
#include "os2err.h"

namespace os2::dos {
namespace fs = std::filesystem;

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// --- Sharing ------------------------------------------------------------------
namespace {
enum Marker : off_t { kAccessRead = 0, kAccessWrite = 1, kDenyRead = 2, kDenyWrite = 3 };
constexpr off_t kMarkerBase = 0x7FFFFFFFFFFFFF00;
constexpr off_t kMarkerCount = 4;
}  // namespace

bool ShareModeFromOpenMode(ULONG openMode, ShareMode& mode) {
  mode = ShareMode{};
  switch (openMode & 0x7) {
    case OPEN_ACCESS_READONLY: mode.read = true; break;
    case OPEN_ACCESS_WRITEONLY: mode.write = true; break;
    case OPEN_ACCESS_READWRITE: mode.read = mode.write = true; break;
    default: return false;
  }
  switch (openMode & 0x70) {
    case OPEN_SHARE_DENYREADWRITE: mode.denyRead = mode.denyWrite = true; break;
    case OPEN_SHARE_DENYWRITE: mode.denyWrite = true; break;
    case OPEN_SHARE_DENYREAD: mode.denyRead = true; break;
    case OPEN_SHARE_DENYNONE: break;
    default: return false;
  }
  return true;
}

static struct flock MarkerRange(short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kMarkerBase + start;
  range.l_len = length;
  range.l_pid = 0;  // required by F_OFD_*
  return range;
}

// Runs of adjacent markers are taken or asked about in one call each.
using MarkerSet = unsigned;  // bit n: marker n

template <class Step>
static APIRET ForEachRun(MarkerSet markers, Step step) {
  for (off_t start = 0; start < kMarkerCount;) {
    if (!(markers & (1u << start))) {
      ++start;
      continue;
    }
    off_t end = start;
    while (end < kMarkerCount && (markers & (1u << end))) ++end;
    if (APIRET rc = step(start, end - start)) return rc;
    start = end;
  }
  return NO_ERROR;
}

static APIRET TakeMarkers(int fd, MarkerSet markers) {
  return ForEachRun(markers, [fd](off_t start, off_t length) {
    struct flock range = MarkerRange(F_RDLCK, start, length);
    while (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
      if (errno != EINTR) return LastHostError();
    }
    return NO_ERROR;
  });
}

// Whether another open description holds `marker` (or, with count > 1, any
// of the markers from it on). Our own description never conflicts with
// itself, so what we hold is not reported.
static bool OthersHold(int fd, off_t marker, off_t count, APIRET& rc) {
  struct flock range = MarkerRange(F_WRLCK, marker, count);
  rc = ::fcntl(fd, F_OFD_GETLK, &range) == 0 ? NO_ERROR : LastHostError();
  return rc == NO_ERROR && range.l_type != F_UNLCK;
}

static MarkerSet OwnMarkers(const ShareMode& mode) {
  return (mode.read ? 1u << kAccessRead : 0) | (mode.write ? 1u << kAccessWrite : 0) |
         (mode.denyRead ? 1u << kDenyRead : 0) | (mode.denyWrite ? 1u << kDenyWrite : 0);
}

// Each of ours against the opposite marker of everyone else.
static MarkerSet ConflictingMarkers(const ShareMode& mode) {
  return (mode.read ? 1u << kDenyRead : 0) | (mode.write ? 1u << kDenyWrite : 0) |
         (mode.denyRead ? 1u << kAccessRead : 0) | (mode.denyWrite ? 1u << kAccessWrite : 0);
}

APIRET TakeShareLocks(int fd, const ShareMode& mode) {
  if (APIRET rc = TakeMarkers(fd, OwnMarkers(mode))) return rc;
  return ForEachRun(ConflictingMarkers(mode), [fd](off_t start, off_t length) {
    APIRET rc = NO_ERROR;
    if (OthersHold(fd, start, length, rc)) return static_cast<APIRET>(ERROR_SHARING_VIOLATION);
    return rc;
  });
}

APIRET TakeShareLocksOfNewFile(int fd, const ShareMode& mode) { return TakeMarkers(fd, OwnMarkers(mode)); }

static void DropMarkers(int fd, off_t start, off_t count) {
  struct flock range = MarkerRange(F_UNLCK, start, count);
  while (::fcntl(fd, F_OFD_SETLK, &range) != 0 && errno == EINTR) {
  }
}

void DropWriteAccessMarker(int fd) { DropMarkers(fd, kAccessWrite, 1); }

void DropShareMarkers(int fd) { DropMarkers(fd, 0, kMarkerCount); }

APIRET CheckNotHeldOpen(const fs::path& hostFile) {
  UniqueFd fd(::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.Valid()) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : LastHostError();
  APIRET rc = NO_ERROR;
  if (OthersHold(fd.Get(), 0, kMarkerCount, rc)) return ERROR_SHARING_VIOLATION;
  return rc;
}

// --- Capacity fault -------------------------------------------------------------
std::uint64_t DriveUsedBytes(const DriveConfig& drive) {
  std::uint64_t used = 0;
  std::error_code ec;
  auto options = fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(drive.hostDir, options, ec), end; !ec && it != end;
       it.increment(ec)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
      used += static_cast<std::uint64_t>(info.st_size);
  }
  return used;
}

APIRET CheckCapacity(const DriveConfig& drive, std::uint64_t growth) {
  if (drive.capacity == 0 || growth == 0) return NO_ERROR;
  return DriveUsedBytes(drive) + growth > drive.capacity ? ERROR_DISK_FULL : NO_ERROR;
}

// --- Copying data -------------------------------------------------------------
static bool KernelCopyUnavailable(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EBADF;
}

enum class CopyMethod { FileRange, Sendfile, ReadWrite };

// One step of a copy: bytes copied, 0 at the source's end, -1 with errno.
static ssize_t CopyChunk(CopyMethod method, int in, int out, size_t chunk, std::vector<char>& buffer) {
  switch (method) {
    case CopyMethod::FileRange: return ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
    case CopyMethod::Sendfile: return ::sendfile(out, in, nullptr, chunk);
    case CopyMethod::ReadWrite: break;
  }
  buffer.resize(1 << 16);
  ssize_t n = ::read(in, buffer.data(), std::min(chunk, buffer.size()));
  for (ssize_t written = 0; n > 0 && written < n;) {
    ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return -1;
    written += w;
  }
  return n;
}

// A link by the descriptor itself is refused by older kernels to callers
// without a privilege (and by newer ones to a caller who did not open the
// file); then the link goes by the descriptor's name in /proc, a walk
// through /proc that costs a fifth of a link into a large folder. Once
// refused, the process asks no more.
int LinkUnnamedFile(int fd, const std::filesystem::path& name) {
  static std::atomic<bool> byDescriptor{true};
  if (byDescriptor.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
  // Refused by descriptor, allowed by name: the privilege is missing.
  if (linked == 0) byDescriptor.store(false, std::memory_order_relaxed);
  return linked;
}

// Copies `size` bytes from the current position of `in` to that of `out`:
// copy_file_range (reflinks, server-side copies), else sendfile, else plain
// reads and writes.
APIRET CopyBytes(int in, int out, std::uint64_t size) {
  CopyMethod method = CopyMethod::FileRange;
  std::vector<char> buffer;
  std::uint64_t done = 0;
  while (done < size) {
    const auto chunk = static_cast<size_t>(std::min<std::uint64_t>(size - done, 1u << 30));
    ssize_t n = CopyChunk(method, in, out, chunk, buffer);
    if (n == 0) break;  // the source got shorter meanwhile
    if (n > 0) {
      done += static_cast<std::uint64_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (method == CopyMethod::ReadWrite || !KernelCopyUnavailable(errno)) return LastHostError();
    method = method == CopyMethod::FileRange ? CopyMethod::Sendfile : CopyMethod::ReadWrite;
  }
  return NO_ERROR;
}

// --- Status fields ----------------------------------------------------------------
void PackDateTime(std::int64_t seconds, FDATE& date, FTIME& time) {
  std::time_t stamp = static_cast<std::time_t>(seconds);
  std::tm local {};
  if (!::localtime_r(&stamp, &local) || local.tm_year < 80) {
    local = {};
    local.tm_year = 80;
    local.tm_mday = 1;
  } else if (local.tm_year > 80 + 127) {
    local = {};
    local.tm_year = 80 + 127;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
  }
  date.year = static_cast<USHORT>(local.tm_year - 80);
  date.month = static_cast<USHORT>(local.tm_mon + 1);
  date.day = static_cast<USHORT>(local.tm_mday);
  time.hours = static_cast<USHORT>(local.tm_hour);
  time.minutes = static_cast<USHORT>(local.tm_min);
  time.twosecs = static_cast<USHORT>(local.tm_sec / 2);
}

ULONG AllocatedSize(std::uint64_t size, const DriveConfig& drive) {
  const std::uint64_t unit = drive.AllocationUnit();
  std::uint64_t rounded = (size + unit - 1) / unit * unit;
  return rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(rounded);
}

StatusFields StatusFromHost(const struct stat& info, ULONG attributes, const DriveConfig& drive) {
  StatusFields status;
  PackDateTime(info.st_mtime, status.fdateLastWrite, status.ftimeLastWrite);
  PackDateTime(info.st_atime, status.fdateLastAccess, status.ftimeLastAccess);
  status.fdateCreation = status.fdateLastWrite;
  status.ftimeCreation = status.ftimeLastWrite;
  const bool directory = S_ISDIR(info.st_mode);
  const std::uint64_t size = directory ? 0 : static_cast<std::uint64_t>(info.st_size);
  status.cbFile = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(size);
  status.cbFileAlloc = AllocatedSize(size, drive);
  status.attrFile = (attributes & ~FILE_DIRECTORY) | (directory ? FILE_DIRECTORY : 0);
  return status;
}

}  // namespace os2::dos
