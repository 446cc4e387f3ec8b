// Files and directories as a whole: DosCopy, DosMove, DosDelete,
// DosCreateDir, DosDeleteDir. Every one keeps the companion (attributes and
// EAs) in step with its object, so no ":ea" file is ever left behind or lost.
//
// Choices of this layer:
// - DosCopy reads the source under a deny-none share (it fails with 32 only
//   while someone denies reading, so a log held deny-write can still be
//   backed up) and writes the target deny-read-write. The target keeps the
//   source's data, last-write time, attribute bits (plus archive) and EAs,
//   and the source's host permission bits (a copied program stays
//   runnable). A file copied onto itself fails with 5 instead of truncating
//   it; so does a directory copied into its own subtree, which would never
//   end. A directory tree is copied depth first and stops at the first
//   error; without DCPY_EXISTING an existing top-level target fails with 5,
//   with it directories are merged and files replaced. DCPY_APPEND adds the
//   source's data to an existing target, whose EAs stay.
// - DosMove renames within one drive (a case-only rename works too), never
//   over an existing object, and fails with 32 while the file is open.
// - DosDeleteDir deletes a directory holding no visible entry; the layer's
//   side files of objects that are gone (companions, profile locks) go with it. The current directory of the process
//   fails with 16.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>

#include "codepage.h"
#include "companion.h"
#include "dos.h"
#include "errors.h"
#include "file_copy.h"
#include "host_files.h"
#include "pathinfo.h"
#include "paths.h"
#include "printer.h"
#include "write_back.h"

namespace os2::dos {
namespace fs = std::filesystem;

namespace {

constexpr ULONG kSettableAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// One object a copy writes: where it is on the host and what is there now.
struct CopyTarget {
  fs::path host;
  bool exists = false;
  bool isDirectory = false;
  const DriveConfig* drive = nullptr;
};

}  // namespace

// --- Host listings ------------------------------------------------------------
static std::vector<std::string> HostEntries(const fs::path& dir) {
  std::vector<std::string> names;
  DIR* handle = ::opendir(dir.c_str());
  if (!handle) return names;
  while (dirent* entry = ::readdir(handle)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(handle);
  return names;
}

static std::vector<std::string> VisibleEntries(const fs::path& dir, FileSystemType type) {
  std::vector<std::string> names = HostEntries(dir);
  std::erase_if(names, [&](const std::string& name) { return !IsVisibleHostName(name, type); });
  return names;
}

static APIRET OpenShared(const fs::path& host, int flags, mode_t mode, const ShareMode& share,
                         UniqueFd& fd) {
  fd = UniqueFd(::open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode));
  if (!fd.Valid()) return LastHostError();
  return TakeShareLocks(fd.Get(), share);
}

// A file made here and now (O_EXCL): no other open of it can hold a share
// marker yet, so its own are taken without a check.
static APIRET CreateExclusive(const fs::path& host, mode_t mode, const ShareMode& share, UniqueFd& fd) {
  fd = UniqueFd(::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
  if (!fd.Valid()) return LastHostError();
  return TakeShareLocksOfNewFile(fd.Get(), share);
}

// The bits and EAs a copy gives its target: by default the source's, with
// the archive bit (DosCopy); with `given`, those bits and the source's EAs
// with `changes` set over them (CopyFileAs).
struct CopiedMeta {
  bool given = false;
  ULONG attributes = 0;
  const EaSet* changes = nullptr;
};

static APIRET CheckTargetMayChange(const CopyTarget& target, ULONG options, const CopiedMeta& as) {
  if (!target.exists) return NO_ERROR;
  if (target.isDirectory) return ERROR_ACCESS_DENIED;
  if (!(options & (DCPY_EXISTING | DCPY_APPEND))) return ERROR_ACCESS_DENIED;
  if (as.given) return NO_ERROR;  // its bits are replaced with the data
  ULONG attributes = 0;
  if (APIRET rc = ReadAttributes(target.host, false, attributes)) return rc;
  return attributes & FILE_READONLY ? ERROR_ACCESS_DENIED : NO_ERROR;
}

// Attributes and EAs follow the data; the target is now "new" (archive).
// `made`: the copy has just made the target.
static APIRET CopyFileMeta(const fs::path& source, const fs::path& target, bool append, bool made,
                           const CopiedMeta& as) {
  ObjectMeta meta;
  // Given bits replace the source's, which need not be read then.
  if (APIRET rc = as.given && !append ? ReadEas(source, meta.eas) : ReadMeta(append ? target : source, false, meta))
    return rc;
  meta.attributes = as.given ? as.attributes & kSettableAttributes : meta.attributes | FILE_ARCHIVED;
  if (as.changes)
    if (APIRET rc = ApplyEaChanges(*as.changes, meta.eas)) return rc;
  return made ? WriteNewObjectMeta(target, meta) : WriteMeta(target, false, meta);
}

// `replaced`: the file whose room the copy takes over, when it is not `out`
// (then `out` was just made). A target made for the copy is empty already.
static APIRET WriteCopy(int in, const struct stat& from, int out, const CopyTarget& target, bool append,
                        const fs::path* replaced = nullptr) {
  struct stat existing {};
  if (target.exists && (replaced ? ::stat(replaced->c_str(), &existing) : ::fstat(out, &existing)) != 0)
    return LastHostError();
  const auto sourceSize = static_cast<std::uint64_t>(from.st_size);
  const auto targetSize = static_cast<std::uint64_t>(existing.st_size);
  const std::uint64_t growth = append ? sourceSize : sourceSize - std::min(sourceSize, targetSize);
  if (APIRET rc = CheckCapacity(*target.drive, growth)) return rc;
  if (append) {
    if (::lseek(out, 0, SEEK_END) < 0) return LastHostError();
  } else if (target.exists && !replaced && ::ftruncate(out, 0) != 0) {
    return LastHostError();
  }
  if (APIRET rc = CopyBytes(in, out, sourceSize)) return rc;
  if (append) return NO_ERROR;
  const struct timespec times[2] = {from.st_atim, from.st_mtim};
  return ::futimens(out, times) == 0 ? NO_ERROR : LastHostError();
}

// A file that is replaced is written beside itself and renamed over the
// old one, so that it is never seen (or left by a crash) half copied: a
// restored CONFIG.SYS or profile is the old file or the new one, whole.
static APIRET ReplaceByCopy(int in, const struct stat& from, const fs::path& source, const CopyTarget& target,
                            const CopiedMeta& as) {
  if (APIRET rc = CheckNotHeldOpen(target.host)) return rc;
  static std::atomic<unsigned> counter{0};
  fs::path temporary = target.host;
  temporary += ":copy." + std::to_string(::getpid()) + "." + std::to_string(counter++);
  UniqueFd out(::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, from.st_mode & 07777));
  if (!out.Valid()) return LastHostError();
  APIRET rc = WriteCopy(in, from, out.Get(), target, false, &target.host);
  if (rc == NO_ERROR && ::rename(temporary.c_str(), target.host.c_str()) != 0) rc = LastHostError();
  if (rc != NO_ERROR) {
    ::unlink(temporary.c_str());
    return rc;
  }
  return CopyFileMeta(source, target.host, false, false, as);
}

static APIRET CopyFile(const fs::path& source, const CopyTarget& target, ULONG options, const CopiedMeta& as = {}) {
  if (APIRET rc = CheckTargetMayChange(target, options, as)) return rc;
  const bool append = target.exists && (options & DCPY_APPEND);
  UniqueFd in;
  if (APIRET rc = OpenShared(source, O_RDONLY, 0, ShareMode{.read = true}, in)) return rc;
  struct stat from {};
  if (::fstat(in.Get(), &from) != 0) return LastHostError();
  if (S_ISDIR(from.st_mode)) return ERROR_ACCESS_DENIED;  // a source taken from a listing
  struct stat to {};
  if (target.exists && ::stat(target.host.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
    return ERROR_ACCESS_DENIED;
  // An empty target has nothing a crash could lose (a backup's data file,
  // made empty before it is filled): it is written in place.
  if (target.exists && !append && to.st_size > 0) return ReplaceByCopy(in.Get(), from, source, target, as);
  const ShareMode exclusive{.read = true, .write = true, .denyRead = true, .denyWrite = true};
  UniqueFd out;
  APIRET rc = target.exists ? OpenShared(target.host, O_RDWR, 0, exclusive, out)
                            : CreateExclusive(target.host, from.st_mode & 07777, exclusive, out);
  // Noted at once: copies running beside this one into the same folder
  // find its listing current, not changed behind its back.
  if (out.Valid() && !target.exists) NoteHostEntryAdded(target.host);
  if (rc == NO_ERROR) rc = WriteCopy(in.Get(), from, out.Get(), target, append);
  if (rc == NO_ERROR) rc = CopyFileMeta(source, target.host, append, !target.exists, as);
  if (rc != NO_ERROR && !target.exists && out.Valid()) {
    out.Reset();
    ::unlink(target.host.c_str());
    RemoveMeta(target.host);
    NoteHostEntryRemoved(target.host);
    return rc;
  }
  // A restore flushes all it wrote once, before the shell is reset, and
  // finds most of it written by then instead of all of it still to write.
  if (rc == NO_ERROR && as.given) {
    DropShareMarkers(out.Get());
    StartWriteBack(std::move(out));
  }
  return rc;
}

// Visible entries of a target directory by their upper-case names, so a
// merge finds "readme.txt" for "README.TXT" without a scan per name.
using ExistingNames = std::unordered_map<std::string, std::string>;

static ExistingNames ExistingEntries(const fs::path& dir, FileSystemType type) {
  ExistingNames existing;
  for (std::string& name : VisibleEntries(dir, type))
    existing.emplace(UpperName(Os2FormOfHostName(name).value_or(name)), std::move(name));
  return existing;
}

// The target of host name `hostName` inside `dir`: the entry already there
// under any case, else a new name (upper case on FAT).
static APIRET ChildTarget(const CopyTarget& dir, const ExistingNames& existing, const std::string& hostName,
                          CopyTarget& child) {
  const std::optional<std::string> name = Os2FormOfHostName(hostName);
  if (!name) return ERROR_INVALID_NAME;
  if (APIRET rc = CheckName(*name, dir.drive->type)) return rc;
  child = CopyTarget{};
  child.drive = dir.drive;
  auto found = existing.find(UpperName(*name));
  const bool fat = dir.drive->type == FileSystemType::FAT;
  const std::string newName = fat ? HostFormOfOs2Name(UpperName(*name)).value_or(hostName) : hostName;
  child.host = dir.host / (found != existing.end() ? found->second : newName);
  struct stat info {};
  child.exists = found != existing.end() && ::stat(child.host.c_str(), &info) == 0;
  child.isDirectory = child.exists && S_ISDIR(info.st_mode);
  return NO_ERROR;
}

static APIRET CopyTree(const fs::path& source, FileSystemType sourceType, const CopyTarget& target,
                       ULONG options) {
  if (target.exists && !target.isDirectory) return ERROR_ACCESS_DENIED;
  // Listed before the target exists, so a target inside the source is not
  // copied again.
  const std::vector<std::string> names = VisibleEntries(source, sourceType);
  if (!target.exists) {
    if (::mkdir(target.host.c_str(), 0777) != 0) return LastHostError();
    NoteHostEntryAdded(target.host);
  }
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(source, true, meta)) return rc;
  if (APIRET rc = WriteMeta(target.host, true, meta)) return rc;

  const ExistingNames existing =
      target.exists ? ExistingEntries(target.host, target.drive->type) : ExistingNames{};
  for (const std::string& name : names) {
    CopyTarget child;
    if (APIRET rc = ChildTarget(target, existing, name, child)) return rc;
    const fs::path childSource = source / name;
    struct stat info {};
    if (::stat(childSource.c_str(), &info) != 0) continue;  // gone meanwhile
    APIRET rc = S_ISDIR(info.st_mode) ? CopyTree(childSource, sourceType, child, options)
                                      : CopyFile(childSource, child, options);
    if (rc) return rc;
  }
  return NO_ERROR;
}

static bool IsInside(const fs::path& inner, const fs::path& outer) {
  auto relative = inner.lexically_normal().lexically_relative(outer.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

static APIRET CopyDirectory(const ResolvedPath& from, const ResolvedPath& to, ULONG options) {
  if (to.IsRoot() || IsInside(to.host, from.host)) return ERROR_ACCESS_DENIED;
  if (to.exists && !(options & DCPY_EXISTING)) return ERROR_ACCESS_DENIED;
  CopyTarget target{to.host, to.exists, to.isDirectory, to.driveConfig};
  // Inside the tree, targets that exist are merged (directories) or
  // replaced (files) only with DCPY_EXISTING, as at the top.
  return CopyTree(from.host, from.driveConfig->type, target, options);
}

// --- Renaming -------------------------------------------------------------------
static std::string_view LastComponent(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Never over an existing object, even one that appeared just now.
static APIRET RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return NO_ERROR;
  if (errno != EINVAL && errno != ENOSYS) return LastHostError();
  // A file system without RENAME_NOREPLACE (some network mounts).
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return ERROR_ACCESS_DENIED;
  return ::rename(from.c_str(), to.c_str()) == 0 ? NO_ERROR : LastHostError();
}

// The host path of the move's target: a case-only rename keeps the case
// given; anything else lands where ResolvePath put it.
static fs::path MoveTargetHost(const ResolvedPath& to, std::string_view newName) {
  std::string_view given = LastComponent(newName);
  if (!to.exists || !NamesEqual(given, to.Name())) return to.host;
  std::string name = to.driveConfig->type == FileSystemType::FAT ? UpperName(given) : std::string(given);
  return to.HostParent() / HostFormOfOs2Name(name).value_or(name);
}

// --- Deleting directories ---------------------------------------------------------
static bool IsCurrentDirectory(const ResolvedPath& dir) {
  char current[CCHMAXPATH] = {};
  ULONG length = sizeof current;
  if (DosQueryCurrentDir(static_cast<ULONG>(dir.drive - 'A' + 1), current, &length) != NO_ERROR)
    return false;
  std::string relative;
  for (size_t i = 0; i < dir.components.size(); ++i) {
    if (i) relative += '\\';
    relative += dir.components[i];
  }
  return NamesEqual(relative, current);
}

// ERROR_ACCESS_DENIED while a visible entry is in it. The layer's own side
// files ("NAME:ea", the profile layer's "NAME:lock", temporaries "NAME:tmp…")
// whose object is gone are removed; a foreign host file keeps the directory.
static APIRET RemoveOrphanSideFiles(const fs::path& dir, FileSystemType type) {
  std::vector<fs::path> orphans;
  for (const std::string& name : HostEntries(dir)) {
    if (IsVisibleHostName(name, type)) return ERROR_ACCESS_DENIED;
    size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    struct stat info {};
    fs::path object = dir / name.substr(0, colon);
    if (::lstat(object.c_str(), &info) != 0 && errno == ENOENT) orphans.push_back(dir / name);
  }
  for (const fs::path& orphan : orphans)
    if (::unlink(orphan.c_str()) != 0 && errno != ENOENT) return LastHostError();
  return NO_ERROR;
}

}  // namespace os2::dos

using namespace os2::dos;

APIRET DosCopy(std::string_view source, std::string_view target, ULONG options) {
  ResolvedPath from, to;
  if (APIRET rc = ResolvePath(source, from)) return rc;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (IsPrinterDevice(target)) return from.isDirectory ? ERROR_ACCESS_DENIED : PrintHostFile(from.host);
  if (APIRET rc = ResolvePath(target, to)) return rc;
  if (APIRET rc = CheckWritable(to)) return rc;
  if (from.isDirectory) return CopyDirectory(from, to, options);
  if (to.IsRoot()) return ERROR_ACCESS_DENIED;
  return CopyFile(from.host, CopyTarget{to.host, to.exists, to.isDirectory, to.driveConfig}, options);
}

APIRET os2::dos::CopyFileAs(std::string_view source, std::string_view target, ULONG attributes,
                            std::span<const std::byte> eas) {
  EaSet changes;
  if (!eas.empty())
    if (APIRET rc = DecodeEaChanges(eas, changes)) return rc;
  ResolvedPath from, to;
  if (APIRET rc = ResolvePath(source, from)) return rc;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (from.isDirectory) return ERROR_ACCESS_DENIED;
  if (APIRET rc = ResolvePath(target, to)) return rc;
  if (APIRET rc = CheckWritable(to)) return rc;
  if (to.IsRoot()) return ERROR_ACCESS_DENIED;
  return CopyFile(from.host, CopyTarget{to.host, to.exists, to.isDirectory, to.driveConfig}, DCPY_EXISTING,
                  CopiedMeta{true, attributes, &changes});
}

static bool IsAsciiVisibleName(std::string_view name, FileSystemType type) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
         IsVisibleHostName(name, type);
}

// The source by its exact name and the target as its folder's listing has
// it; whatever that cannot answer (a name in another case, one outside
// ASCII, a target that exists or has just appeared) takes the path above.
APIRET os2::dos::CopyFileAs(const ResolvedPath& sourceDirectory, std::string_view sourceName,
                            const ResolvedPath& targetDirectory, std::string_view targetName, ULONG attributes,
                            std::span<const std::byte> eas) {
  auto byPaths = [&] {
    return CopyFileAs(JoinPath(sourceDirectory.Os2Path(), sourceName), JoinPath(targetDirectory.Os2Path(), targetName),
                      attributes, eas);
  };
  ResolvedPath from, to;
  if (!sourceDirectory.driveConfig || !IsAsciiVisibleName(sourceName, sourceDirectory.driveConfig->type) ||
      ListedEntryOf(sourceDirectory, sourceName, from) != NO_ERROR)
    return byPaths();
  if (EntryOf(targetDirectory, targetName, to) != NO_ERROR || to.exists) return byPaths();
  if (APIRET rc = CheckWritable(to)) return rc;
  EaSet changes;
  if (!eas.empty())
    if (APIRET rc = DecodeEaChanges(eas, changes)) return rc;
  const APIRET rc = CopyFile(from.host, CopyTarget{to.host, false, false, to.driveConfig}, DCPY_EXISTING,
                             CopiedMeta{true, attributes, &changes});
  // Not there by that name, or the target taken meanwhile.
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND || rc == ERROR_ACCESS_DENIED) return byPaths();
  return rc;
}

APIRET DosMove(std::string_view oldName, std::string_view newName) {
  ResolvedPath from, to;
  if (APIRET rc = ResolvePath(oldName, from)) return rc;
  if (APIRET rc = ResolvePath(newName, to)) return rc;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (from.drive != to.drive) return ERROR_NOT_SAME_DEVICE;
  if (APIRET rc = CheckWritable(from)) return rc;
  if (from.IsRoot() || to.IsRoot()) return ERROR_ACCESS_DENIED;
  const bool sameObject = to.exists && to.host == from.host;
  if (to.exists && !sameObject) return ERROR_ACCESS_DENIED;
  const fs::path targetHost = MoveTargetHost(to, newName);
  if (targetHost == from.host) return NO_ERROR;
  if (!from.isDirectory)
    if (APIRET rc = CheckNotHeldOpen(from.host)) return rc;
  if (APIRET rc = RenameNoReplace(from.host, targetHost)) return rc;
  if (APIRET rc = MoveMeta(from.host, targetHost)) {
    ::rename(targetHost.c_str(), from.host.c_str());
    return rc;
  }
  NoteHostEntryRemoved(from.host);
  NoteHostEntryAdded(targetHost);
  return NO_ERROR;
}

APIRET DosDelete(std::string_view fileName) {
  ResolvedPath path;
  if (APIRET rc = ResolvePath(fileName, path)) return rc;
  if (APIRET rc = CheckWritable(path)) return rc;
  if (!path.exists) return ERROR_FILE_NOT_FOUND;
  if (path.IsRoot() || path.isDirectory) return ERROR_ACCESS_DENIED;
  ULONG attributes = 0;
  if (APIRET rc = ReadAttributes(path.host, false, attributes)) return rc;
  // The layer's own read-only bit, whatever the host permissions say.
  if (attributes & FILE_READONLY) return ERROR_ACCESS_DENIED;
  if (APIRET rc = CheckNotHeldOpen(path.host)) return rc;
  if (::unlink(path.host.c_str()) != 0) return LastHostError();
  NoteHostEntryRemoved(path.host);
  return RemoveMeta(path.host);
}

APIRET DosCreateDir(std::string_view dirName, EAOP2* eaop) {
  ResolvedPath path;
  if (APIRET rc = ResolvePath(dirName, path)) return rc;
  if (APIRET rc = CheckWritable(path)) return rc;
  if (path.exists) return ERROR_ACCESS_DENIED;
  if (::mkdir(path.host.c_str(), 0777) != 0) return LastHostError();
  // A companion left behind by the host must not dress the new directory.
  APIRET rc = RemoveMeta(path.host);
  if (rc == NO_ERROR && eaop && eaop->fpFEA2List)
    rc = DosSetPathInfo(path.Os2Path(), FIL_QUERYEASIZE, eaop, sizeof(EAOP2), 0);
  if (rc != NO_ERROR) {
    RemoveMeta(path.host);
    ::rmdir(path.host.c_str());
    return rc;
  }
  NoteHostEntryAdded(path.host);
  return rc;
}

APIRET DosDeleteDir(std::string_view dirName) {
  ResolvedPath path;
  if (APIRET rc = ResolvePath(dirName, path)) return rc;
  if (APIRET rc = CheckWritable(path)) return rc;
  if (!path.exists || !path.isDirectory) return ERROR_PATH_NOT_FOUND;
  if (path.IsRoot()) return ERROR_ACCESS_DENIED;
  if (IsCurrentDirectory(path)) return ERROR_CURRENT_DIRECTORY;
  if (APIRET rc = RemoveOrphanSideFiles(path.host, path.driveConfig->type)) return rc;
  if (::rmdir(path.host.c_str()) != 0) return LastHostError();
  NoteHostEntryRemoved(path.host);
  return RemoveMeta(path.host);
}
