#include "new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "companion.h"
#include "errors.h"
#include "os2err.h"
#include "write_back.h"

namespace os2::dos {
namespace fs = std::filesystem;

APIRET NewFile::In(std::string_view directory) {
  if (directory_.driveConfig) return ERROR_INVALID_HANDLE;
  ResolvedPath resolved;
  if (APIRET rc = ResolvePath(directory, resolved)) return rc;
  return In(resolved);
}

APIRET NewFile::In(const ResolvedPath& directory) {
  if (directory_.driveConfig) return ERROR_INVALID_HANDLE;
  directory_ = directory;
  if (!directory_.driveConfig || !directory_.exists || !directory_.isDirectory) {
    directory_ = ResolvedPath{};
    return ERROR_PATH_NOT_FOUND;
  }
  return CheckWritable(directory_);
}

NewFile::~NewFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  ReleaseRoom();
}

namespace {

// The room held by files filled and not named yet, by drive folder: an
// unnamed file is not below the folder, where the capacity check counts.
struct HeldRoom {
  std::mutex mutex;
  std::map<fs::path, std::uint64_t> bytes;
};

HeldRoom& Held() {
  static auto* held = new HeldRoom;  // left for files dropped during exit
  return *held;
}

}  // namespace

// The capacity check and the room it found, taken as one step.
APIRET NewFile::ReserveRoom(std::uint64_t size) {
  const DriveConfig& drive = *directory_.driveConfig;
  if (drive.capacity == 0 || size == 0) return NO_ERROR;
  HeldRoom& held = Held();
  std::lock_guard lock(held.mutex);
  std::uint64_t& bytes = held.bytes[drive.hostDir];
  if (DriveUsedBytes(drive) + bytes + size > drive.capacity) return ERROR_DISK_FULL;
  bytes += size;
  reserved_ += size;
  return NO_ERROR;
}

void NewFile::ReleaseRoom() {
  if (reserved_ == 0) return;
  HeldRoom& held = Held();
  std::lock_guard lock(held.mutex);
  held.bytes[directory_.driveConfig->hostDir] -= reserved_;
  reserved_ = 0;
}

// Where the host has no unnamed files (some network mounts): an invisible
// name of its own, whose ':' also makes it an orphan side file that a
// deletion of the folder clears.
static fs::path TemporaryIn(const fs::path& directory) {
  static std::atomic<unsigned> counter{0};
  return directory / ("new:" + std::to_string(::getpid()) + "." + std::to_string(counter++));
}

APIRET NewFile::Open(mode_t mode) {
  if (fd_.Valid() || published_) return ERROR_INVALID_HANDLE;  // filled once
  fd_ = UniqueFd(::open(directory_.host.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, mode));
  if (fd_.Valid()) return NO_ERROR;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return LastHostError();
  fs::path temporary = TemporaryIn(directory_.host);
  fd_ = UniqueFd(::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
  if (!fd_.Valid()) return LastHostError();
  temporary_ = std::move(temporary);
  return NO_ERROR;
}

APIRET NewFile::CopyFrom(std::string_view source, Bytes& eas) {
  if (!directory_.driveConfig) return ERROR_INVALID_HANDLE;
  ResolvedPath from;
  if (APIRET rc = ResolvePath(source, from)) return rc;
  return CopyFrom(from, eas);
}

APIRET NewFile::CopyFrom(const ResolvedPath& from, Bytes& eas) {
  if (!directory_.driveConfig) return ERROR_INVALID_HANDLE;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (from.IsRoot() || from.isDirectory) return ERROR_ACCESS_DENIED;
  UniqueFd in(::open(from.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!in.Valid()) return LastHostError();
  if (APIRET rc = TakeShareLocks(in.Get(), ShareMode{.read = true})) return rc;
  struct stat info {};
  if (::fstat(in.Get(), &info) != 0) return LastHostError();
  // A source taken from a listing was not looked at: it may be a folder now.
  if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
  EaSet sourceEas;
  if (APIRET rc = ReadEas(from.host, sourceEas)) return rc;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (APIRET rc = ReserveRoom(size)) return rc;
  if (APIRET rc = Open(info.st_mode & 07777)) return rc;
  if (APIRET rc = CopyBytes(in.Get(), fd_.Get(), size)) return rc;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (::futimens(fd_.Get(), times) != 0) return LastHostError();
  eas = EncodeFea2List(sourceEas);
  eas_ = std::move(sourceEas);
  return NO_ERROR;
}

APIRET NewFile::Write(std::span<const std::byte> contents) {
  if (!directory_.driveConfig) return ERROR_INVALID_HANDLE;
  if (APIRET rc = ReserveRoom(contents.size())) return rc;
  if (APIRET rc = Open(0666)) return rc;
  while (!contents.empty()) {
    const ssize_t written = ::write(fd_.Get(), contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return LastHostError();
    contents = contents.subspan(static_cast<size_t>(written));
  }
  return NO_ERROR;
}

void NewFile::SetAttributes(ULONG attributes) {
  attributes_ = attributes;
  bitsOnFile_ = false;
  // A failure here is Publish's to report: it writes them again.
  if (!fd_.Valid()) return;
  WriteBitsBeforeName();
  // With EAs the companion is written now too, on the filling thread.
  if (!eas_.empty()) MakeUnnamedCompanion(directory_.host, ObjectMeta{attributes_, eas_}, companion_);
}

// The bits, set on the unnamed file where the host keeps them in its
// word: the file then appears with them, and no call by name is needed.
APIRET NewFile::WriteBitsBeforeName() {
  if (bitsOnFile_) return NO_ERROR;
  const APIRET rc = WriteUnnamedFileAttributes(fd_.Get(), attributes_);
  if (rc == ERROR_NOT_SUPPORTED) return NO_ERROR;
  bitsOnFile_ = rc == NO_ERROR;
  return rc;
}

// What the named file still needs besides its data: its EAs in a new
// companion, its bits where they could not go on before the name, and no
// companion an earlier file of the name left behind.
APIRET NewFile::WriteMetaOf(const NewName& target) {
  if (!eas_.empty())
    return LinkUnnamedCompanion(companion_, target.host) ? NO_ERROR
                                                          : WriteNewObjectMeta(target.host, ObjectMeta{attributes_, eas_});
  if (!bitsOnFile_) return WriteNewFileAttributes(target.host, attributes_);
  return target.companionLeft ? RemoveLeftCompanion(target.host) : NO_ERROR;
}

APIRET NewFile::Publish(std::string_view name) {
  if (!fd_.Valid()) return ERROR_INVALID_HANDLE;
  NewName target;
  if (APIRET rc = CheckNewName(directory_, name, target)) return rc;
  if (APIRET rc = WriteBitsBeforeName()) return rc;
  // A link never replaces: of two writers of one name, one fails here.
  const int linked =
      temporary_.empty()
          ? LinkUnnamedFile(fd_.Get(), target.host)
          : ::link(temporary_.c_str(), target.host.c_str());
  // Taken since the look: by another writer at work now.
  if (linked != 0) return errno == EEXIST ? ERROR_FILE_EXISTS : LastHostError();
  if (APIRET rc = WriteMetaOf(target)) {
    ::unlink(target.host.c_str());
    return rc;
  }
  NoteHostEntryAdded(target.host);
  published_ = true;
  ReleaseRoom();  // the named file counts itself now
  StartWriteBack(std::move(fd_));
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  return NO_ERROR;
}

}  // namespace os2::dos
