// DosOpen and the calls on open files.
//
// Choices of this layer where OS/2 leaves room:
// - Handles live in an in-process table; 0, 1 and 2 are the host's stdin,
//   stdout and stderr (DosClose on them does nothing, so the host streams
//   stay usable). Other handles are the lowest free number from 3 on.
// - A write-only open still opens the host file for reading too: the shared
//   locks of the sharing modes need read access. The layer itself refuses
//   reads on it (5).
// - The archive bit is set in the companion when a handle first changes the
//   file (write or size change), not at open; the handle remembers that it
//   is set, so later writes do no companion I/O.
// - Replacing a file (OPEN_ACTION_REPLACE_IF_EXISTS) sets the attributes
//   given and the archive bit; its EAs stay unless the EAOP2 given replaces
//   them.
// - An open that creates and then fails later (capacity, EAs) removes the
//   file it created.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "companion.h"
#include "dos.h"
#include "errors.h"
#include "host_files.h"
#include "paths.h"
#include "printer.h"

namespace os2::dos {
namespace fs = std::filesystem;

namespace {

constexpr ULONG kSettableAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

struct OpenFile {
  UniqueFd owned;    // invalid for the standard handles
  int fd = -1;
  ShareMode mode;
  bool standard = false;
  fs::path host;
  DriveConfig drive;
  std::mutex mutex;  // position, archive flag
  bool archiveKnownSet = false;
};

class FileTable {
 public:
  HFILE Insert(std::shared_ptr<OpenFile> file) {
    std::lock_guard lock(mutex_);
    HFILE handle = 3;
    for (auto it = files_.lower_bound(handle); it != files_.end() && it->first == handle; ++it) ++handle;
    files_.emplace(handle, std::move(file));
    return handle;
  }

  std::shared_ptr<OpenFile> Find(HFILE handle) {
    std::lock_guard lock(mutex_);
    if (handle <= HF_STDERR) return Standard(handle);
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : it->second;
  }

  // The file stays open until the last call still using it returns.
  bool Remove(HFILE handle) {
    std::lock_guard lock(mutex_);
    if (handle <= HF_STDERR) return true;
    return files_.erase(handle) == 1;
  }

  std::vector<std::shared_ptr<OpenFile>> All() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<OpenFile>> all;
    for (auto& [handle, file] : files_) all.push_back(file);
    return all;
  }

 private:
  std::shared_ptr<OpenFile> Standard(HFILE handle) {
    auto& file = standard_[handle];
    if (!file) {
      file = std::make_shared<OpenFile>();
      file->fd = static_cast<int>(handle);
      file->standard = true;
      file->mode.read = handle == HF_STDIN;
      file->mode.write = handle != HF_STDIN;
    }
    return file;
  }

  std::mutex mutex_;
  std::map<HFILE, std::shared_ptr<OpenFile>> files_;
  std::shared_ptr<OpenFile> standard_[3];
};

FileTable& Files() {
  static FileTable table;
  return table;
}

struct OpenRequest {
  ULONG ifExists = 0;  // OPEN_ACTION_*_IF_EXISTS
  bool createIfNew = false;
  ShareMode mode;
  bool writeThrough = false;
  ULONG initialSize = 0;
  ULONG attributes = 0;  // of a created or replaced file
  EAOP2* eaop = nullptr;
};

}  // namespace

static APIRET ParseOpenRequest(ULONG openFlags, ULONG openMode, OpenRequest& request) {
  request.ifExists = openFlags & 0x0F;
  const ULONG ifNew = openFlags & 0xF0;
  if (request.ifExists > OPEN_ACTION_REPLACE_IF_EXISTS || ifNew > OPEN_ACTION_CREATE_IF_NEW)
    return ERROR_INVALID_PARAMETER;
  if (request.ifExists == OPEN_ACTION_FAIL_IF_EXISTS && ifNew == OPEN_ACTION_FAIL_IF_NEW)
    return ERROR_INVALID_PARAMETER;
  request.createIfNew = ifNew == OPEN_ACTION_CREATE_IF_NEW;
  if (!ShareModeFromOpenMode(openMode, request.mode)) return ERROR_INVALID_PARAMETER;
  request.writeThrough = (openMode & OPEN_FLAGS_WRITE_THROUGH) != 0;
  return NO_ERROR;
}

// Read access always (the sharing locks need it), write access when this
// open writes, creates or replaces.
static int HostOpenFlags(const OpenRequest& request, bool changesFile) {
  int flags = (request.mode.write || changesFile ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  if (request.writeThrough) flags |= O_DSYNC;
  return flags;
}

static std::shared_ptr<OpenFile> MakeOpenFile(UniqueFd fd, const ResolvedPath& path,
                                              const OpenRequest& request) {
  auto file = std::make_shared<OpenFile>();
  file->fd = fd.Get();
  file->owned = std::move(fd);
  file->mode = request.mode;
  file->host = path.host;
  file->drive = *path.driveConfig;
  return file;
}

static APIRET HostFileSize(int fd, std::uint64_t& size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return LastHostError();
  size = static_cast<std::uint64_t>(info.st_size);
  return NO_ERROR;
}

static APIRET ApplyEas(const ResolvedPath& path, EAOP2* eaop) {
  if (!eaop || !eaop->fpFEA2List) return NO_ERROR;
  return DosSetPathInfo(path.Os2Path(), FIL_QUERYEASIZE, eaop, sizeof(EAOP2), 0);
}

// Attributes of a replaced file: those asked for, plus archive; its EAs
// stay. (A created one starts without any: WriteNewFileAttributes.)
static APIRET SetNewAttributes(const fs::path& host, ULONG attributes) {
  return WriteAttributes(host, false, (attributes & kSettableAttributes) | FILE_ARCHIVED);
}

static APIRET Truncate(int fd, ULONG size) {
  if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, size) != 0) return LastHostError();
  return NO_ERROR;
}

static APIRET ReplaceContents(OpenFile& file, const ResolvedPath& path, const OpenRequest& request) {
  std::uint64_t size = 0;
  if (APIRET rc = HostFileSize(file.fd, size)) return rc;
  if (request.initialSize > size)
    if (APIRET rc = CheckCapacity(file.drive, request.initialSize - size)) return rc;
  if (APIRET rc = Truncate(file.fd, request.initialSize)) return rc;
  if (APIRET rc = SetNewAttributes(path.host, request.attributes)) return rc;
  file.archiveKnownSet = true;
  return ApplyEas(path, request.eaop);
}

static APIRET OpenExisting(const ResolvedPath& path, const OpenRequest& request,
                           std::shared_ptr<OpenFile>& opened, ULONG& action) {
  if (request.ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
  const bool replace = request.ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
  ULONG attributes = 0;
  if (request.mode.write || replace) {
    if (APIRET rc = CheckWritable(path)) return rc;
    if (APIRET rc = ReadAttributes(path.host, false, attributes)) return rc;
    // The layer's own read-only bit, whatever the host permissions say.
    if (attributes & FILE_READONLY) return ERROR_ACCESS_DENIED;
  }

  UniqueFd fd(::open(path.host.c_str(), HostOpenFlags(request, replace)));
  if (!fd.Valid()) return LastHostError();
  // Replacing writes the file even through a read-only open: it must meet
  // the others' deny-write like any writer, for as long as it writes.
  ShareMode lockMode = request.mode;
  lockMode.write = lockMode.write || replace;
  if (APIRET rc = TakeShareLocks(fd.Get(), lockMode)) return rc;
  auto file = MakeOpenFile(std::move(fd), path, request);
  file->archiveKnownSet = (attributes & FILE_ARCHIVED) != 0;
  action = FILE_EXISTED;
  if (replace) {
    if (APIRET rc = ReplaceContents(*file, path, request)) return rc;
    if (!request.mode.write) DropWriteAccessMarker(file->fd);
    action = FILE_TRUNCATED;
  }
  opened = std::move(file);
  return NO_ERROR;
}

static void RemoveCreated(const ResolvedPath& path) {
  ::unlink(path.host.c_str());
  RemoveMeta(path.host);
  NoteHostEntryRemoved(path.host);
}

// A new file is made unnamed (O_TMPFILE) or under a temporary name (a ':'
// keeps it invisible), sized and locked there, and only then linked in
// under its own name: no other opener ever sees it unlocked, so racing
// creators cannot append to a file that its creator is about to truncate
// or remove.
static fs::path TemporaryNameFor(const fs::path& host) {
  static std::atomic<unsigned> counter{0};
  fs::path temporary = host;
  temporary += ":new." + std::to_string(::getpid()) + "." + std::to_string(counter++);
  return temporary;
}

// Where the host has no unnamed files (some network mounts): a named
// temporary, linked and unlinked again.
static APIRET CreateNamed(const fs::path& host, int flags, const OpenRequest& request, UniqueFd& fd) {
  const fs::path temporary = TemporaryNameFor(host);
  fd = UniqueFd(::open(temporary.c_str(), flags | O_CREAT | O_EXCL, 0666));
  if (!fd.Valid()) return LastHostError();
  APIRET rc = request.initialSize ? Truncate(fd.Get(), request.initialSize) : NO_ERROR;
  if (rc == NO_ERROR) rc = TakeShareLocks(fd.Get(), request.mode);
  if (rc == NO_ERROR && ::link(temporary.c_str(), host.c_str()) != 0)
    rc = errno == EEXIST ? ERROR_FILE_EXISTS : LastHostError();
  ::unlink(temporary.c_str());
  return rc;
}

static APIRET CreateLinked(const fs::path& host, const OpenRequest& request, UniqueFd& fd) {
  const int flags = HostOpenFlags(request, true);
  fd = UniqueFd(::open(host.parent_path().c_str(), flags | O_TMPFILE, 0666));
  if (!fd.Valid()) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return CreateNamed(host, flags, request, fd);
    return LastHostError();
  }
  if (request.initialSize)
    if (APIRET rc = Truncate(fd.Get(), request.initialSize)) return rc;
  if (APIRET rc = TakeShareLocksOfNewFile(fd.Get(), request.mode)) return rc;
  if (LinkUnnamedFile(fd.Get(), host) != 0)
    return errno == EEXIST ? ERROR_FILE_EXISTS : LastHostError();
  return NO_ERROR;
}

// ERROR_FILE_EXISTS when another opener created the file first.
static APIRET CreateNew(const ResolvedPath& path, const OpenRequest& request,
                        std::shared_ptr<OpenFile>& opened, ULONG& action) {
  if (!request.createIfNew) return ERROR_FILE_NOT_FOUND;
  if (APIRET rc = CheckWritable(path)) return rc;
  if (APIRET rc = CheckCapacity(*path.driveConfig, request.initialSize)) return rc;
  UniqueFd fd;
  if (APIRET rc = CreateLinked(path.host, request, fd)) return rc;
  APIRET rc = WriteNewFileAttributes(path.host, (request.attributes & kSettableAttributes) | FILE_ARCHIVED);
  if (rc == NO_ERROR) rc = ApplyEas(path, request.eaop);
  if (rc != NO_ERROR) {
    fd.Reset();
    RemoveCreated(path);
    return rc;
  }
  NoteHostEntryAdded(path.host);
  auto file = MakeOpenFile(std::move(fd), path, request);
  file->archiveKnownSet = true;
  action = FILE_CREATED;
  opened = std::move(file);
  return NO_ERROR;
}

// Before the first change through a handle: the file is now "rewritten".
static APIRET MarkArchived(OpenFile& file) {
  if (file.standard || file.archiveKnownSet) return NO_ERROR;
  ULONG attributes = 0;
  if (APIRET rc = ReadAttributes(file.host, false, attributes)) return rc;
  if (!(attributes & FILE_ARCHIVED))
    if (APIRET rc = WriteAttributes(file.host, false, attributes | FILE_ARCHIVED)) return rc;
  file.archiveKnownSet = true;
  return NO_ERROR;
}

// The capacity fault: a change that would grow the file past what the
// drive has left fails before anything is written.
static APIRET CheckGrowth(const OpenFile& file, std::uint64_t newEnd) {
  if (file.standard || file.drive.capacity == 0) return NO_ERROR;
  std::uint64_t size = 0;
  if (APIRET rc = HostFileSize(file.fd, size)) return rc;
  return newEnd > size ? CheckCapacity(file.drive, newEnd - size) : NO_ERROR;
}

APIRET HostPathOfFile(HFILE handle, fs::path& host) {
  auto file = Files().Find(handle);
  if (!file || file->standard) return ERROR_INVALID_HANDLE;
  host = file->host;
  return NO_ERROR;
}

}  // namespace os2::dos

using namespace os2::dos;

// A character device: no size, no archive bit, no sharing locks.
static APIRET OpenPrinterDevice(const OpenRequest& request, HFILE* file, ULONG* action) {
  if (request.mode.read) return ERROR_ACCESS_DENIED;
  auto device = std::make_shared<OpenFile>();
  if (APIRET rc = OpenPrinter(device->owned)) return rc;
  device->fd = device->owned.Get();
  device->standard = true;
  device->mode = request.mode;
  *file = Files().Insert(std::move(device));
  *action = FILE_EXISTED;
  return NO_ERROR;
}

APIRET DosOpen(std::string_view fileName, HFILE* file, ULONG* action, ULONG initialSize,
               ULONG attribute, ULONG openFlags, ULONG openMode, EAOP2* eaop) {
  if (!file || !action) return ERROR_INVALID_PARAMETER;
  OpenRequest request;
  if (APIRET rc = ParseOpenRequest(openFlags, openMode, request)) return rc;
  request.initialSize = initialSize;
  request.attributes = attribute;
  request.eaop = eaop;

  if (IsPrinterDevice(fileName)) return OpenPrinterDevice(request, file, action);

  std::shared_ptr<OpenFile> opened;
  ULONG taken = 0;
  // A file that appears between the look and the create is opened as existing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ResolvedPath path;
    if (APIRET rc = ResolvePath(fileName, path)) return rc;
    if (path.IsRoot() || (path.exists && path.isDirectory)) return ERROR_ACCESS_DENIED;
    APIRET rc = path.exists ? OpenExisting(path, request, opened, taken)
                            : CreateNew(path, request, opened, taken);
    if (rc == ERROR_FILE_EXISTS && attempt == 0) continue;
    if (rc) return rc == ERROR_FILE_EXISTS ? ERROR_OPEN_FAILED : rc;
    break;
  }
  *file = Files().Insert(std::move(opened));
  *action = taken;
  return NO_ERROR;
}

APIRET DosClose(HFILE file) {
  return Files().Remove(file) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosRead(HFILE handle, void* buffer, ULONG length, ULONG* actual) {
  if (!actual) return ERROR_INVALID_PARAMETER;
  *actual = 0;
  auto file = Files().Find(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  if (!file->mode.read) return ERROR_ACCESS_DENIED;
  if (length == 0) return NO_ERROR;
  if (!buffer) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(file->mutex);
  auto* out = static_cast<char*>(buffer);
  ULONG got = 0;
  while (got < length) {
    ssize_t n = ::read(file->fd, out + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *actual = got;
      return LastHostError();
    }
    if (n == 0) break;
    got += static_cast<ULONG>(n);
    if (file->standard) break;  // a pipe or terminal answers what it has
  }
  *actual = got;
  return NO_ERROR;
}

APIRET DosWrite(HFILE handle, const void* buffer, ULONG length, ULONG* actual) {
  if (!actual) return ERROR_INVALID_PARAMETER;
  *actual = 0;
  auto file = Files().Find(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  if (!file->mode.write) return ERROR_ACCESS_DENIED;
  if (length == 0) return NO_ERROR;
  if (!buffer) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(file->mutex);
  if (!file->standard) {
    // The position matters only to a drive with a capacity to check.
    if (file->drive.capacity != 0) {
      off_t position = ::lseek(file->fd, 0, SEEK_CUR);
      if (position < 0) return LastHostError();
      if (APIRET rc = CheckGrowth(*file, static_cast<std::uint64_t>(position) + length)) return rc;
    }
    if (APIRET rc = MarkArchived(*file)) return rc;
  }
  const auto* in = static_cast<const char*>(buffer);
  ULONG done = 0;
  while (done < length) {
    ssize_t n = ::write(file->fd, in + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *actual = done;
      return LastHostError();
    }
    done += static_cast<ULONG>(n);
  }
  *actual = done;
  return NO_ERROR;
}

APIRET DosSetFilePtr(HFILE handle, LONG distance, ULONG method, ULONG* newPosition) {
  auto file = Files().Find(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(file->mutex);
  std::int64_t base = 0;
  switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = ::lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: {
      std::uint64_t size = 0;
      if (APIRET rc = HostFileSize(file->fd, size)) return rc;
      base = static_cast<std::int64_t>(size);
      break;
    }
    default: return ERROR_INVALID_FUNCTION;
  }
  if (base < 0) return LastHostError();
  const std::int64_t target = base + distance;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  if (target > 0xFFFFFFFFll) return ERROR_SEEK;
  if (::lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0) return LastHostError();
  if (newPosition) *newPosition = static_cast<ULONG>(target);
  return NO_ERROR;
}

APIRET DosSetFileSize(HFILE handle, ULONG size) {
  auto file = Files().Find(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  if (!file->mode.write || file->standard) return ERROR_ACCESS_DENIED;
  std::lock_guard lock(file->mutex);
  if (APIRET rc = CheckGrowth(*file, size)) return rc;
  if (APIRET rc = MarkArchived(*file)) return rc;
  if (::ftruncate(file->fd, size) != 0) return LastHostError();
  return NO_ERROR;
}

static APIRET Flush(const OpenFile& file) {
  if (file.standard || !file.mode.write) return NO_ERROR;
  return ::fsync(file.fd) == 0 ? NO_ERROR : LastHostError();
}

// Every host file system that holds a drive, once each: what the process
// wrote and already closed is flushed too (one syncfs costs less than an
// fsync per file written, and a backup writes thousands).
static APIRET FlushDrives() {
  auto system = CurrentSystem();
  if (!system) return NO_ERROR;
  std::vector<dev_t> flushed;
  for (const auto& [letter, drive] : system->drives) {
    UniqueFd dir(::open(drive.hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!dir.Valid() || ::fstat(dir.Get(), &info) != 0) continue;  // a drive not ready has nothing to flush
    if (std::find(flushed.begin(), flushed.end(), info.st_dev) != flushed.end()) continue;
    if (::syncfs(dir.Get()) != 0) return LastHostError();
    flushed.push_back(info.st_dev);
  }
  return NO_ERROR;
}

APIRET DosResetBuffer(HFILE handle) {
  // 0xFFFF flushes every file the process has open, as on OS/2, and with
  // them everything it wrote to the drives. The drives go first: each open
  // file's own flush then finds its data written and only waits for the
  // disk once more, instead of once with its data and again after it.
  if (handle == 0xFFFF) {
    if (APIRET rc = FlushDrives()) return rc;
    for (const auto& file : Files().All())
      if (APIRET rc = Flush(*file)) return rc;
    return NO_ERROR;
  }
  auto file = Files().Find(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  return Flush(*file);
}

APIRET DosQueryFileInfo(HFILE handle, ULONG level, void* buffer, ULONG length) {
  auto file = Files().Find(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  if (level != FIL_STANDARD && level != FIL_QUERYEASIZE) return ERROR_INVALID_LEVEL;
  const ULONG needed = level == FIL_STANDARD ? sizeof(FILESTATUS3) : sizeof(FILESTATUS4);
  if (!buffer || length < needed) return ERROR_BUFFER_OVERFLOW;
  struct stat info {};
  if (::fstat(file->fd, &info) != 0) return LastHostError();
  ObjectMeta meta;
  meta.attributes = 0;
  if (!file->standard) {
    APIRET rc = level == FIL_STANDARD ? ReadAttributes(file->host, false, meta.attributes)
                                      : ReadMeta(file->host, false, meta);
    if (rc) return rc;
  }
  StatusFields status = StatusFromHost(info, meta.attributes, file->drive);
  if (level == FIL_STANDARD) {
    FILESTATUS3 out{};
    CopyStatusFields(status, out);
    std::memcpy(buffer, &out, sizeof out);
    return NO_ERROR;
  }
  FILESTATUS4 out{};
  CopyStatusFields(status, out);
  out.cbList = Fea2ListSize(meta.eas);
  std::memcpy(buffer, &out, sizeof out);
  return NO_ERROR;
}
