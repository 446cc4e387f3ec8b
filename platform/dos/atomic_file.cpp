#include "atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "companion.h"
#include "errors.h"
#include "host_files.h"
#include "os2err.h"
#include "paths.h"

namespace os2::dos {
namespace fs = std::filesystem;

// A temporary beside its target carries this host and process
// ("NAME:tmp.<host>.<pid>.<n>"), so that a later process of this host can
// tell what a killed writer left. The host's name is asked once: every
// companion write makes a temporary.
static const std::string& HostName() {
  static const std::string name = [] {
    char buffer[256] = {};
    return ::gethostname(buffer, sizeof buffer - 1) == 0 ? std::string(buffer) : std::string("?");
  }();
  return name;
}

static std::string TemporaryMark() { return ":tmp." + HostName() + "."; }

static std::string TemporarySuffix() {
  static std::atomic<unsigned> counter{0};
  return TemporaryMark() + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

static bool ProcessIsGone(std::string_view digits) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const long pid = std::strtol(std::string(digits).c_str(), nullptr, 10);
  return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Side files (companions: a ':' in the target's own name) are written for
// thousands of new names in one folder.
static bool IsSideFile(const fs::path& target) { return target.filename().string().find(':') != std::string::npos; }

namespace {
// What killed writers of this host left, found by listing each folder once
// per process (at its first atomic write there), so that filling a folder
// never lists it again per file. Side files' leftovers go at once (their
// names may never be written again); other targets' wait in `byTarget` for
// that target's first write.
struct DeadTemporaries {
  std::mutex mutex;
  std::set<fs::path> listedFolders;
  std::map<fs::path, std::vector<fs::path>> byTarget;
};

void ListDeadTemporaries(const fs::path& folder, DeadTemporaries& dead) {
  const std::string mark = TemporaryMark();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0) continue;
    const std::string_view rest = std::string_view(name).substr(at + mark.size());
    if (!ProcessIsGone(rest.substr(0, rest.find('.')))) continue;
    const fs::path target = folder / name.substr(0, at);
    if (IsSideFile(target))
      ::unlink(entry.path().c_str());
    else
      dead.byTarget[target].push_back(entry.path());
  }
}
}  // namespace

static void RemoveDeadTemporaries(const fs::path& target) {
  static DeadTemporaries dead;
  std::vector<fs::path> leftovers;
  {
    std::lock_guard lock(dead.mutex);
    if (dead.listedFolders.insert(target.parent_path()).second) ListDeadTemporaries(target.parent_path(), dead);
    auto it = dead.byTarget.find(target);
    if (it == dead.byTarget.end()) return;
    leftovers = std::move(it->second);
    dead.byTarget.erase(it);
  }
  for (const fs::path& leftover : leftovers) ::unlink(leftover.c_str());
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
