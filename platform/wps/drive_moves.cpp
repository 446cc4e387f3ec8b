#include "drive_moves.h"

#include <functional>
#include <vector>

#include "dos/dos.h"
#include "dos/host_files.h"
#include "dos/os2err.h"
#include "dos/paths.h"

namespace os2::wps {
namespace {

constexpr ULONG kEveryEntry = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

struct Entry {
  std::string path;
  bool isDirectory;
};

// The entries of a directory, hidden and system ones included.
APIRET ListDirectory(const std::string& directory, std::vector<Entry>& entries) {
  HDIR dir = HDIR_CREATE;
  std::vector<std::byte> buffer(16384);
  ULONG count = 64;
  APIRET rc = DosFindFirst(dos::JoinPath(directory, "*"), &dir, kEveryEntry, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &count, FIL_STANDARD);
  while (rc == NO_ERROR) {
    std::size_t at = 0;
    for (ULONG i = 0; i < count; ++i) {
      auto* found = reinterpret_cast<FILEFINDBUF3*>(buffer.data() + at);
      std::string name(found->achName, found->cchName);
      if (name != "." && name != "..")
        entries.push_back({dos::JoinPath(directory, name), (found->attrFile & FILE_DIRECTORY) != 0});
      if (!found->oNextEntryOffset) break;
      at += found->oNextEntryOffset;
    }
    count = 64;
    rc = DosFindNext(dir, buffer.data(), static_cast<ULONG>(buffer.size()), &count);
  }
  DosFindClose(dir);
  return rc == ERROR_NO_MORE_FILES ? NO_ERROR : rc;
}

// Every file below `path` (or `path` itself) handed to `check`; the first failure ends the walk.
APIRET CheckEveryFile(const std::string& path, bool isDirectory, const std::function<APIRET(const std::string&)>& check) {
  if (!isDirectory) return check(path);
  std::vector<Entry> entries;
  if (APIRET rc = ListDirectory(path, entries)) return rc;
  for (const Entry& entry : entries)
    if (APIRET rc = CheckEveryFile(entry.path, entry.isDirectory, check)) return rc;
  return NO_ERROR;
}

// What would stop the source's deletion after the copy: a write-protected
// or missing drive, a file another open holds.
APIRET CheckDeletable(const std::string& from) {
  dos::ResolvedPath source;
  if (APIRET rc = dos::ResolvePath(from, source)) return rc;
  if (!source.exists) return ERROR_FILE_NOT_FOUND;
  if (APIRET rc = dos::CheckWritable(source)) return rc;
  return CheckEveryFile(from, source.isDirectory, [](const std::string& file) {
    dos::ResolvedPath resolved;
    if (APIRET rc = dos::ResolvePath(file, resolved)) return rc;
    return dos::CheckNotHeldOpen(resolved.host);
  });
}

APIRET DeleteFile(const std::string& file) {
  FILESTATUS3 status{};
  if (APIRET rc = DosQueryPathInfo(file, FIL_STANDARD, &status, sizeof status)) return rc;
  if (status.attrFile & FILE_READONLY) {
    status.attrFile &= ~FILE_READONLY;
    if (APIRET rc = DosSetPathInfo(file, FIL_STANDARD, &status, sizeof status, 0)) return rc;
  }
  return DosDelete(file);
}

APIRET DeleteEntry(const Entry& entry) {
  if (!entry.isDirectory) return DeleteFile(entry.path);
  std::vector<Entry> entries;
  if (APIRET rc = ListDirectory(entry.path, entries)) return rc;
  for (const Entry& inside : entries)
    if (APIRET rc = DeleteEntry(inside)) return rc;
  return DosDeleteDir(entry.path);
}

// A file, or a directory with everything below it, read-only files too.
APIRET DeleteTree(const std::string& path) {
  dos::ResolvedPath resolved;
  if (APIRET rc = dos::ResolvePath(path, resolved)) return rc;
  if (!resolved.exists) return ERROR_FILE_NOT_FOUND;
  if (resolved.IsRoot()) return ERROR_ACCESS_DENIED;
  return DeleteEntry({path, resolved.isDirectory});
}

}  // namespace

APIRET MoveAcrossDrives(const std::string& from, const std::string& to) {
  if (APIRET rc = CheckDeletable(from)) return rc;
  // Only what this copy makes may be removed when it fails.
  dos::ResolvedPath target;
  if (APIRET rc = dos::ResolvePath(to, target)) return rc;
  if (target.exists) return ERROR_ACCESS_DENIED;
  if (APIRET rc = DosCopy(from, to, 0)) {
    DeleteTree(to);  // what the copy made before it failed
    return rc;
  }
  // The copy is whole; a source file that still cannot go (taken since the
  // check) stays behind rather than the object being lost from both places.
  DeleteTree(from);
  return NO_ERROR;
}

}  // namespace os2::wps
