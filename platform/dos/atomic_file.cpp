#include "atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "companion.h"
#include "errors.h"
#include "host_files.h"
#include "os2err.h"
#include "paths.h"

namespace os2::dos {
namespace fs = std::filesystem;

// A temporary beside its target carries this host and process
// ("NAME:tmp.<host>.<pid>.<n>"), so that the first write of the same file by
// a later process of this host can tell what a killed writer left.
static std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

static std::string TemporaryPrefix(const fs::path& target) {
  return target.filename().string() + ":tmp." + HostName() + ".";
}

static std::string TemporarySuffix() {
  static std::atomic<unsigned> counter{0};
  return ":tmp." + HostName() + "." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

static bool ProcessIsGone(std::string_view digits) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const long pid = std::strtol(std::string(digits).c_str(), nullptr, 10);
  return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

static bool IsDeadTemporary(std::string_view name, std::string_view prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string_view rest = name.substr(prefix.size());
  return ProcessIsGone(rest.substr(0, rest.find('.')));
}

// Removes the temporaries of `target` that processes of this host no longer
// running left; once per target and process, so writes stay cheap.
static void RemoveDeadTemporariesOf(const fs::path& target) {
  static std::mutex mutex;
  static std::set<fs::path> cleared;
  {
    std::lock_guard lock(mutex);
    if (!cleared.insert(target).second) return;
  }
  const std::string prefix = TemporaryPrefix(target);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec))
    if (IsDeadTemporary(entry.path().filename().string(), prefix)) ::unlink(entry.path().c_str());
}

// Side files (companions: a ':' in the target's own name) are written for
// thousands of new names in one folder; a look for each new name would
// list the folder once per file. Their dead temporaries are cleared once
// per folder and process instead.
static bool IsSideFile(const fs::path& target) { return target.filename().string().find(':') != std::string::npos; }

static void RemoveDeadSideFileTemporaries(const fs::path& directory) {
  static std::mutex mutex;
  static std::set<fs::path> cleared;
  {
    std::lock_guard lock(mutex);
    if (!cleared.insert(directory).second) return;
  }
  const std::string marker = ":tmp." + HostName() + ".";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    const size_t at = name.find(marker);
    if (at == std::string::npos || name.find(':') == at) continue;  // not a side file's temporary
    if (IsDeadTemporary(name, name.substr(0, at + marker.size()))) ::unlink(entry.path().c_str());
  }
}

static void RemoveDeadTemporaries(const fs::path& target) {
  if (IsSideFile(target))
    RemoveDeadSideFileTemporaries(target.parent_path());
  else
    RemoveDeadTemporariesOf(target);
}

APIRET WriteHostFileAtomically(const fs::path& target, std::span<const std::byte> contents,
                               Durability durability) {
  RemoveDeadTemporaries(target);
  fs::path temporary = target;
  temporary += TemporarySuffix();
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return LastHostError();
  const std::byte* data = contents.data();
  size_t left = contents.size();
  APIRET rc = NO_ERROR;
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      rc = LastHostError();
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (rc == NO_ERROR && durability == Durability::Flushed && ::fsync(fd) != 0) rc = LastHostError();
  if (::close(fd) != 0 && rc == NO_ERROR) rc = LastHostError();
  if (rc == NO_ERROR && ::rename(temporary.c_str(), target.c_str()) != 0) rc = LastHostError();
  if (rc != NO_ERROR) {
    ::unlink(temporary.c_str());
    return rc;
  }
  NoteHostEntryAdded(target);
  return rc;
}

// A drive with a capacity must hold what the new contents add to the old
// ones, as a write through DosWrite would; a full drive keeps the old file.
static APIRET CheckRoomFor(const ResolvedPath& target, std::uint64_t newSize) {
  if (!target.driveConfig) return NO_ERROR;
  struct stat info {};
  const std::uint64_t oldSize =
      target.exists && ::stat(target.host.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return CheckCapacity(*target.driveConfig, newSize > oldSize ? newSize - oldSize : 0);
}

APIRET ReplaceFileContents(std::string_view path, std::span<const std::byte> contents) {
  ResolvedPath target;
  if (APIRET rc = ResolvePath(path, target)) return rc;
  if (APIRET rc = CheckWritable(target)) return rc;
  if (target.exists && target.isDirectory) return ERROR_ACCESS_DENIED;
  ObjectMeta meta;
  if (target.exists) {
    if (APIRET rc = ReadMeta(target.host, false, meta)) return rc;
    if (meta.attributes & FILE_READONLY) return ERROR_ACCESS_DENIED;
  }
  meta.attributes |= FILE_ARCHIVED;
  if (APIRET rc = CheckRoomFor(target, contents.size())) return rc;
  if (APIRET rc = WriteHostFileAtomically(target.host, contents)) return rc;
  return WriteMeta(target.host, false, meta);
}

APIRET ReplaceFile(std::string_view source, std::string_view target) {
  ResolvedPath from, to;
  if (APIRET rc = ResolvePath(source, from)) return rc;
  if (APIRET rc = ResolvePath(target, to)) return rc;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (from.isDirectory) return ERROR_ACCESS_DENIED;
  if (from.drive != to.drive) return ERROR_NOT_SAME_DEVICE;
  if (APIRET rc = CheckWritable(to)) return rc;
  if (to.exists) {
    if (to.isDirectory) return ERROR_ACCESS_DENIED;
    ULONG attributes = 0;
    if (APIRET rc = ReadAttributes(to.host, false, attributes)) return rc;
    if (attributes & FILE_READONLY) return ERROR_ACCESS_DENIED;
  }
  // The companion first: if the data rename then fails, the old data keeps
  // at worst the new attributes, never loses its own contents.
  if (APIRET rc = MoveMeta(from.host, to.host)) return rc;
  if (::rename(from.host.c_str(), to.host.c_str()) != 0) return LastHostError();
  NoteHostEntryRemoved(from.host);
  NoteHostEntryAdded(to.host);
  return NO_ERROR;
}

}  // namespace os2::dos
