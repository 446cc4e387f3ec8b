#include "profile_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "dos/atomic_file.h"
#include "dos/companion.h"
#include "dos/host_files.h"
#include "dos/host_watch.h"
#include "dos/side_file_lock.h"
#include "dos/os2err.h"

namespace os2::prf {
namespace fs = std::filesystem;

bool FileIdentity::operator==(const FileIdentity& other) const {
  auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
         same(modified, other.modified) && same(changed, other.changed);
}

static FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modified = info.st_mtim;
  identity.changed = info.st_ctim;
  return identity;
}

static FileIdentity IdentityOfPath(const fs::path& host) {
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) return {};
  return IdentityOf(info);
}

namespace {
// An open host file, closed on every path.
class HostFile {
 public:
  explicit HostFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~HostFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};
}  // namespace

// Reads a whole file and the identity of exactly the version read.
static ERRORID ReadWholeFile(const fs::path& host, std::vector<std::byte>& bytes, FileIdentity& identity) {
  HostFile file(host);
  if (file.Fd() < 0) return PMERR_OPENING_INI_FILE;
  struct stat info {};
  if (::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode)) return PMERR_OPENING_INI_FILE;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::read(file.Fd(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return PMERR_OPENING_INI_FILE;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  identity = IdentityOf(info);
  identity.size = static_cast<off_t>(done);
  return PMERR_OK;
}

// Applies a logged change onto a newer reading of the file, taking a Set's
// value from `current`, the contents that change was logged into. Those
// are the file as last read with every logged change applied, so a key set
// in the log and still there holds the value of its last Set, which is what
// replaying every Set in turn leaves. A key no longer there was removed by
// a later change in the log: its Set is replayed with an empty value all
// the same, since creating it may create its application, and where that
// application stands survives the key's removal.
static void Replay(IniFile& onto, const ProfileChange& change, const IniFile& current) {
  switch (change.kind) {
    case ProfileChange::Kind::Set: {
      const IniValue* value = current.FindValue(change.app, change.key);
      onto.Set(change.app, change.key, value ? *value : IniValue());
      return;
    }
    case ProfileChange::Kind::DeleteKey: onto.DeleteKey(change.app, change.key); return;
    case ProfileChange::Kind::DeleteApplication: onto.DeleteApplication(change.app); return;
  }
}

// Applies a change as it comes from a caller: a Set's value moves into the
// contents.
static void ApplyTo(IniFile& contents, ProfileChange& change) {
  if (change.kind == ProfileChange::Kind::Set)
    contents.Set(change.app, change.key, std::move(change.value));
  else
    Replay(contents, change, contents);
}

void SharedProfile::NextGeneration() {
  static std::atomic<std::uint64_t> counter{0};
  generation_ = ++counter;
}

ERRORID SharedProfile::LoadFromDisk() {
  std::vector<std::byte> bytes;
  FileIdentity identity;
  if (ERRORID error = ReadWholeFile(where_.host, bytes, identity)) return error;
  IniFile parsed;
  if (!IniFile::Parse(bytes, parsed)) return PMERR_INI_FILE_CORRUPT;
  for (const ProfileChange& change : pending_) Replay(parsed, change, contents_);
  contents_ = std::move(parsed);
  identity_ = identity;
  loaded_ = true;
  NextGeneration();
  return PMERR_OK;
}

// The Control Program cause of this thread's latest profile write that did
// not reach the disk, kept until asked for.
static thread_local APIRET lastWriteError = NO_ERROR;

// Notes the cause of a failed write and answers `error` (the PM error the
// caller reports).
static ERRORID WriteFailed(APIRET cause, ERRORID error) {
  lastWriteError = cause;
  return error;
}

// The drive's capacity fault holds for profiles as for every other write:
// a profile that would grow past it is not written (the file stays as it
// was; the caller's changes stay pending).
static bool RoomFor(const dos::ResolvedPath& where, std::size_t newSize) {
  if (!where.driveConfig || where.driveConfig->capacity == 0) return true;
  const FileIdentity onDisk = IdentityOfPath(where.host);
  const std::uint64_t oldSize = onDisk.exists ? static_cast<std::uint64_t>(onDisk.size) : 0;
  if (newSize <= oldSize) return true;
  return dos::CheckCapacity(*where.driveConfig, newSize - oldSize) == NO_ERROR;
}

ERRORID SharedProfile::CreateEmptyFile() {
  if (APIRET rc = dos::CheckWritable(where_)) return WriteFailed(rc, PMERR_OPENING_INI_FILE);
  dos::SideFileLock lock;  // "NAME:lock" beside the profile, for one write-back
  lock.Take(where_.host, "lock");
  if (!lock.Held()) return WriteFailed(ERROR_SHARING_VIOLATION, PMERR_OPENING_INI_FILE);
  if (IdentityOfPath(where_.host).exists) return PMERR_OK;  // another process was first
  auto bytes = IniFile().Serialize();
  if (!RoomFor(where_, bytes->size())) return WriteFailed(ERROR_DISK_FULL, PMERR_OPENING_INI_FILE);
  // Not flushed: a crash may lose the new file or leave it empty, and either
  // reads as the empty profile it is (the next open makes it again).
  if (APIRET rc = dos::WriteHostFileAtomically(where_.host, *bytes, dos::Durability::RenameOnly))
    return WriteFailed(rc, PMERR_OPENING_INI_FILE);
  return PMERR_OK;
}

ERRORID SharedProfile::EnsureLoaded() {
  if (loaded_) return PMERR_OK;
  if (!IdentityOfPath(where_.host).exists) {
    if (ERRORID error = CreateEmptyFile()) return error;
  }
  return LoadFromDisk();
}

bool SharedProfile::FileMayHaveChanged() {
  if (!watch_ || watch_->File().native() != where_.host.native()) {
    // A network drive raises no event for a change made by another station.
    const bool local = !where_.driveConfig || !where_.driveConfig->remote;
    watch_ = std::make_unique<dos::HostFileWatch>(where_.host, local);
  }
  return watch_->TakeChanged();
}

ERRORID SharedProfile::Refresh() {
  if (!loaded_) return EnsureLoaded();
  if (!pending_.empty() || !FileMayHaveChanged()) return PMERR_OK;
  const FileIdentity onDisk = IdentityOfPath(where_.host);
  if (onDisk == identity_) return PMERR_OK;
  if (!onDisk.exists) {
    // Deleted under us: what we hold is all there is; it is written back
    // with the next change.
    return PMERR_OK;
  }
  ERRORID error = LoadFromDisk();
  if (error) watch_.reset();  // looked at again next time
  return error;
}

ERRORID SharedProfile::Reopen() {
  if (!loaded_ || !pending_.empty() || IdentityOfPath(where_.host) == identity_) return EnsureLoaded();
  loaded_ = false;
  contents_ = IniFile();
  NextGeneration();
  return EnsureLoaded();
}

// A large value set again needs no log entry of its own when its earlier
// Set is among the last few waiting changes and none after it touched the
// entry: the log holds no values, and replayed, both logs give the same
// file (the entry keeps its place). So a writer that rewrites a few large
// values many times between two write-backs (the handle table's blocks)
// keeps a log of a few entries, not one per write; a copy of many small
// values looks for none.
static bool LoggedAlready(const std::vector<ProfileChange>& pending, const ProfileChange& change) {
  constexpr std::size_t kLooked = 16;
  constexpr std::size_t kLargeValue = 4096;
  if (change.kind != ProfileChange::Kind::Set || change.value.size() < kLargeValue) return false;
  std::size_t looked = 0;
  for (auto it = pending.rbegin(); it != pending.rend() && looked < kLooked; ++it, ++looked) {
    if (it->app != change.app) continue;
    if (it->kind == ProfileChange::Kind::DeleteApplication) return false;
    if (it->key != change.key) continue;
    return it->kind == ProfileChange::Kind::Set;
  }
  return false;
}

ERRORID SharedProfile::Apply(ProfileChange change, bool writeThrough) {
  if (ERRORID error = EnsureLoaded()) return error;
  // Logged values live in the contents only: taking a failed write back
  // while other changes wait needs the contents as they were.
  std::optional<IniFile> before;
  if (writeThrough && !pending_.empty()) before = contents_;
  const bool logged = !writeThrough && LoggedAlready(pending_, change);
  ApplyTo(contents_, change);
  NextGeneration();
  if (!logged) pending_.push_back(std::move(change));
  if (!writeThrough) return PMERR_OK;
  ERRORID error = WriteBack();
  if (error == PMERR_OK) return PMERR_OK;
  // Taken back: memory shows again what the file holds, with the changes
  // that still wait.
  pending_.pop_back();
  if (before) contents_ = std::move(*before);
  loaded_ = false;
  LoadFromDisk();
  NextGeneration();  // even when the reload failed
  return error;
}

void SharedProfile::DropPending() {
  pending_.clear();
  loaded_ = false;
  LoadFromDisk();
}

static bool IsReadOnlyFile(const dos::ResolvedPath& where) {
  ULONG attributes = 0;
  return dos::ReadAttributes(where.host, false, attributes) == NO_ERROR && (attributes & FILE_READONLY);
}

ERRORID SharedProfile::CheckWritable() {
  if (APIRET rc = dos::CheckWritable(where_)) return WriteFailed(rc, PMERR_INI_WRITE_FAIL);
  if (IsReadOnlyFile(where_)) return WriteFailed(ERROR_ACCESS_DENIED, PMERR_INI_PROTECTED);
  return PMERR_OK;
}

ERRORID SharedProfile::CheckRoom(std::size_t moreBytes) {
  if (APIRET rc = dos::CheckWritable(where_)) return WriteFailed(rc, PMERR_INI_WRITE_FAIL);
  if (!where_.driveConfig || where_.driveConfig->capacity == 0 || moreBytes == 0) return PMERR_OK;
  if (dos::CheckCapacity(*where_.driveConfig, moreBytes) != NO_ERROR)
    return WriteFailed(ERROR_DISK_FULL, PMERR_INI_WRITE_FAIL);
  return PMERR_OK;
}

ERRORID SharedProfile::WriteBack() {
  if (pending_.empty()) return PMERR_OK;
  if (APIRET rc = dos::CheckWritable(where_)) return WriteFailed(rc, PMERR_INI_WRITE_FAIL);
  if (IsReadOnlyFile(where_)) return WriteFailed(ERROR_ACCESS_DENIED, PMERR_INI_PROTECTED);
  dos::SideFileLock lock;  // "NAME:lock" beside the profile, for one write-back
  lock.Take(where_.host, "lock");
  if (!lock.Held()) return WriteFailed(ERROR_SHARING_VIOLATION, PMERR_INI_WRITE_FAIL);
  FileIdentity onDisk = IdentityOfPath(where_.host);
  if (onDisk.exists && !(onDisk == identity_)) {
    if (ERRORID error = LoadFromDisk()) return error;  // merges the log onto the newer file
  }
  auto bytes = contents_.Serialize();
  if (!bytes) return PMERR_IDX_FULL;
  if (!RoomFor(where_, bytes->size())) return WriteFailed(ERROR_DISK_FULL, PMERR_INI_WRITE_FAIL);
  if (APIRET rc = dos::WriteHostFileAtomically(where_.host, *bytes)) return WriteFailed(rc, PMERR_INI_WRITE_FAIL);
  identity_ = IdentityOfPath(where_.host);
  pending_.clear();
  return PMERR_OK;
}

namespace {
constexpr std::size_t kKeptParsed = 4;

struct ProfileRegistry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<SharedProfile>> byHost;
  std::deque<std::shared_ptr<SharedProfile>> kept;  // most recently closed last
};
ProfileRegistry& Registry() {
  static ProfileRegistry registry;
  return registry;
}
}  // namespace

APIRET TakeProfileWriteError() {
  return std::exchange(lastWriteError, NO_ERROR);
}

void KeepParsed(std::shared_ptr<SharedProfile> profile, bool keep) {
  ProfileRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  std::erase(registry.kept, profile);
  if (!keep) return;
  registry.kept.push_back(std::move(profile));
  if (registry.kept.size() > kKeptParsed) registry.kept.pop_front();
}

ERRORID ProfileForPath(std::string_view os2Path, std::shared_ptr<SharedProfile>& out) {
  dos::ResolvedPath where;
  if (dos::ResolvePath(os2Path, where) != NO_ERROR) return PMERR_OPENING_INI_FILE;
  if (where.isDirectory || where.IsRoot()) return PMERR_OPENING_INI_FILE;
  ProfileRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  std::weak_ptr<SharedProfile>& slot = registry.byHost[where.host.string()];
  out = slot.lock();
  if (out) {
    std::lock_guard profileLock(out->Mutex());
    out->Resolved(std::move(where));
    return PMERR_OK;
  }
  out = std::make_shared<SharedProfile>(std::move(where));
  slot = out;
  std::erase_if(registry.byHost, [](const auto& entry) { return entry.second.expired(); });
  return PMERR_OK;
}

}  // namespace os2::prf
