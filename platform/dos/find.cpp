// DosFindFirst, DosFindNext, DosFindClose.
//
// Choices of this layer:
// - DosFindFirst lists the directory once and keeps the matching entries,
//   sorted without regard to case; DosFindNext hands out the rest. Entries
//   created or removed after DosFindFirst are not seen by that search.
// - Only visible names are listed (companions and other host names OS/2
//   could not have never show). Attribute bits come from an entry's
//   companion when the listing has one for it; a damaged companion reads as
//   the defaults rather than failing the whole search.
// - "." and ".." come first, for directories other than a root, when the
//   mask allows directories and the pattern matches them; they carry only
//   FILE_DIRECTORY.
// - HDIR_CREATE takes the lowest free search handle from 2 on; HDIR_SYSTEM
//   (1) is the process's reusable one; an open handle passed in is reused.
//   A failing DosFindFirst leaves the handle passed in as it was.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "codepage.h"
#include "companion.h"
#include "dos.h"
#include "errors.h"
#include "host_files.h"
#include "name_listing.h"
#include "paths.h"

namespace os2::dos {
namespace fs = std::filesystem;

namespace {

struct FoundEntry {
  std::string name;
  std::string sortKey;  // the name in upper case
  fs::path host;
  struct stat info {};
  ULONG attributes = 0;  // with FILE_DIRECTORY
  bool hasCompanion = false;
};

struct Search {
  std::mutex mutex;
  std::vector<FoundEntry> entries;
  size_t next = 0;
  ULONG level = FIL_STANDARD;
  DriveConfig drive;
};

class SearchTable {
 public:
  bool Exists(HDIR handle) {
    std::lock_guard lock(mutex_);
    return searches_.count(handle) != 0;
  }

  HDIR Install(HDIR requested, std::shared_ptr<Search> search) {
    std::lock_guard lock(mutex_);
    HDIR handle = requested;
    if (handle == HDIR_CREATE) {
      handle = HDIR_SYSTEM + 1;
      for (auto it = searches_.lower_bound(handle); it != searches_.end() && it->first == handle; ++it)
        ++handle;
    }
    searches_[handle] = std::move(search);
    return handle;
  }

  std::shared_ptr<Search> Find(HDIR handle) {
    std::lock_guard lock(mutex_);
    auto it = searches_.find(handle);
    return it == searches_.end() ? nullptr : it->second;
  }

  bool Remove(HDIR handle) {
    std::lock_guard lock(mutex_);
    return searches_.erase(handle) == 1;
  }

 private:
  std::mutex mutex_;
  std::map<HDIR, std::shared_ptr<Search>> searches_;
};

SearchTable& Searches() {
  static SearchTable table;
  return table;
}

// Hidden, system and directory entries only when the mask allows them;
// the high byte names bits an entry must have (and so allows them too).
struct AttributeFilter {
  ULONG mayHave = 0;
  ULONG mustHave = 0;

  explicit AttributeFilter(ULONG mask)
      : mayHave((mask | (mask >> 8)) & 0xFF), mustHave((mask >> 8) & 0xFF) {}

  bool Accepts(ULONG attributes) const {
    const ULONG restricted = attributes & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY);
    if (restricted & ~mayHave) return false;
    return (attributes & mustHave) == mustHave;
  }
};

}  // namespace

// Keys made once per entry: a shared archive folder lists 100,000 names.
static bool CaseInsensitiveLess(const FoundEntry& a, const FoundEntry& b) {
  return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.name < b.name;
}

// A directory entry with the kind the host's listing tells (DT_…), so that
// a search for directories only (or for files only) passes over the others
// without a look at each.
struct HostName {
  std::string name;
  unsigned char kind = DT_UNKNOWN;
};

// A folder open for reading its entries, closed on destruction.
using OpenFolder = std::unique_ptr<DIR, decltype(&::closedir)>;

static OpenFolder OpenHostFolder(const fs::path& dir) { return OpenFolder(::opendir(dir.c_str()), &::closedir); }

static void ReadHostNames(DIR* folder, std::vector<HostName>& names, std::set<std::string>& withCompanion) {
  if (!folder) return;
  while (dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (IsCompanionName(name)) {
      withCompanion.emplace(name.substr(0, name.size() - 3));
      continue;
    }
    names.push_back({std::string(name), entry->d_type});
  }
}

// False when the listing's kind already rules the entry out.
static bool KindMayMatch(unsigned char kind, const AttributeFilter& filter) {
  if (kind == DT_REG) return !(filter.mustHave & FILE_DIRECTORY);
  if (kind == DT_DIR) return (filter.mayHave & FILE_DIRECTORY) != 0;
  return true;
}

// `dirFd` is the folder `dir` open, or -1: a look by name within it walks
// no path.
static bool MakeEntry(const fs::path& dir, int dirFd, const std::string& hostName, const std::string& name,
                      bool hasCompanion, FoundEntry& entry) {
  entry.name = name;
  entry.host = dir / hostName;
  if (dirFd >= 0 ? ::fstatat(dirFd, hostName.c_str(), &entry.info, 0) != 0
                 : ::stat(entry.host.c_str(), &entry.info) != 0)
    return false;
  const bool directory = S_ISDIR(entry.info.st_mode);
  entry.hasCompanion = hasCompanion;
  ULONG attributes = DefaultAttributes(directory);
  // A damaged companion gives the defaults.
  if (!ReadAttributeWord(entry.host, attributes) && hasCompanion) ReadCompanionAttributes(entry.host, attributes);
  entry.attributes = attributes | (directory ? FILE_DIRECTORY : 0);
  return true;
}

static void AddDotEntries(const ResolvedPath& spec, const AttributeFilter& filter,
                          std::vector<FoundEntry>& out) {
  if (spec.components.size() < 2) return;  // searching a root
  const fs::path dir = spec.HostParent();
  const std::pair<const char*, fs::path> dots[] = {{".", dir}, {"..", dir.parent_path()}};
  for (const auto& [name, host] : dots) {
    if (!MatchWildcard(spec.Name(), name) || !filter.Accepts(FILE_DIRECTORY)) continue;
    FoundEntry entry;
    entry.name = name;
    entry.host = host;
    if (::stat(host.c_str(), &entry.info) != 0) continue;
    entry.attributes = FILE_DIRECTORY;
    out.push_back(std::move(entry));
  }
}

static std::vector<FoundEntry> ListMatches(const ResolvedPath& spec, ULONG mask) {
  const AttributeFilter filter(mask);
  const fs::path dir = spec.HostParent();
  const std::string pattern = spec.Name();
  std::vector<HostName> names;
  std::set<std::string> withCompanion;
  // Kept open: each entry is looked at by its name within it.
  const OpenFolder folder = OpenHostFolder(dir);
  ReadHostNames(folder.get(), names, withCompanion);
  const int dirFd = folder ? ::dirfd(folder.get()) : -1;

  std::vector<FoundEntry> found;
  for (const auto& [hostName, kind] : names) {
    if (!KindMayMatch(kind, filter)) continue;
    if (!IsVisibleHostName(hostName, spec.driveConfig->type)) continue;
    const std::string name = Os2FormOfHostName(hostName).value_or(hostName);
    if (!MatchWildcard(pattern, name)) continue;
    FoundEntry entry;
    if (!MakeEntry(dir, dirFd, hostName, name, withCompanion.count(hostName) != 0, entry)) continue;
    if (!filter.Accepts(entry.attributes)) continue;
    entry.sortKey = UpperName(entry.name);
    found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(), CaseInsensitiveLess);
  std::vector<FoundEntry> all;
  AddDotEntries(spec, filter, all);
  all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  return all;
}

static ULONG Align4(ULONG n) { return (n + 3u) & ~3u; }

static ULONG EntrySize(ULONG level, size_t nameLength) {
  const size_t head = level == FIL_STANDARD ? offsetof(FILEFINDBUF3, achName) : offsetof(FILEFINDBUF4, achName);
  return static_cast<ULONG>(head + nameLength + 1);
}

// The size of an entry's FEA2LIST, told by the size of its companion
// (which holds the list after an 8-byte header) rather than by reading it:
// a listing of a folder whose every file has EAs would read every
// companion. One too short for a header and a list is damaged and reads
// as no attributes here; a query of its attributes reports the damage.
static ULONG EaListSize(const FoundEntry& entry) {
  constexpr off_t kCompanionHeader = 8;
  if (!entry.hasCompanion) return 4;
  struct stat info {};
  if (::stat(CompanionOf(entry.host).c_str(), &info) != 0) return 4;
  const off_t list = info.st_size - kCompanionHeader;
  return list < 4 || list > MAX_EA_LIST_SIZE ? 4 : static_cast<ULONG>(list);
}

template <class Buffer>
static void FillNameAndStatus(const FoundEntry& entry, const DriveConfig& drive, Buffer& out) {
  CopyStatusFields(StatusFromHost(entry.info, entry.attributes, drive), out);
  out.cchName = static_cast<UCHAR>(entry.name.size());
  std::memcpy(out.achName, entry.name.c_str(), entry.name.size() + 1);
}

// Writes one entry at `at`, its oNextEntryOffset 0 (the caller links it).
static void WriteEntry(const Search& search, const FoundEntry& entry, std::byte* at) {
  const ULONG size = EntrySize(search.level, entry.name.size());
  if (search.level == FIL_STANDARD) {
    FILEFINDBUF3 out{};
    FillNameAndStatus(entry, search.drive, out);
    std::memcpy(at, &out, size);
    return;
  }
  FILEFINDBUF4 out{};
  FillNameAndStatus(entry, search.drive, out);
  out.cbList = EaListSize(entry);
  std::memcpy(at, &out, size);
}

// As many entries as *count asks for and the buffer holds.
static APIRET FillBuffer(Search& search, void* buffer, ULONG length, ULONG* count) {
  const ULONG wanted = *count;
  *count = 0;
  if (wanted == 0) return ERROR_INVALID_PARAMETER;
  if (search.next >= search.entries.size()) return ERROR_NO_MORE_FILES;
  auto* bytes = static_cast<std::byte*>(buffer);
  ULONG at = 0, previous = 0, filled = 0;
  while (filled < wanted && search.next < search.entries.size()) {
    const FoundEntry& entry = search.entries[search.next];
    const ULONG start = filled == 0 ? 0 : Align4(at);
    const ULONG size = EntrySize(search.level, entry.name.size());
    if (start + size > length) break;
    WriteEntry(search, entry, bytes + start);
    if (filled > 0) {
      const ULONG offset = start - previous;
      std::memcpy(bytes + previous, &offset, sizeof offset);
    }
    previous = start;
    at = start + size;
    ++filled;
    ++search.next;
  }
  if (filled == 0) return ERROR_BUFFER_OVERFLOW;
  *count = filled;
  return NO_ERROR;
}

// Whether a host entry of kind `kind` in `dir` is a directory; only an
// entry of unknown kind (or a link) needs a look.
static bool IsHostDirectory(const fs::path& dir, const HostName& entry) {
  if (entry.kind == DT_REG) return false;
  if (entry.kind == DT_DIR) return true;
  struct stat info {};
  return ::stat((dir / entry.name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

APIRET ListFileNames(std::string_view fileSpec, std::vector<std::string>& names) {
  names.clear();
  return ForEachFileName(fileSpec, [&](std::string_view name) { names.emplace_back(name); });
}

APIRET ForEachFileName(std::string_view fileSpec, const std::function<void(std::string_view name)>& take) {
  ResolvedPath spec;
  if (APIRET rc = ResolvePath(fileSpec, spec, NameUse::Wildcard)) return rc;
  if (spec.IsRoot()) return NO_ERROR;
  const fs::path dir = spec.HostParent();
  const std::string pattern = spec.Name();
  if (ListWatchedFolderFiles(dir, *spec.driveConfig, [&](std::string_view hostName) {
        std::optional<std::string> name = Os2FormOfHostName(hostName);
        if (name && MatchWildcard(pattern, *name)) take(*name);
      }))
    return NO_ERROR;
  std::vector<HostName> entries;
  std::set<std::string> withCompanion;
  ReadHostNames(OpenHostFolder(dir).get(), entries, withCompanion);
  for (HostName& entry : entries) {
    if (!IsVisibleHostName(entry.name, spec.driveConfig->type)) continue;
    std::optional<std::string> name = Os2FormOfHostName(entry.name);
    if (!name || !MatchWildcard(pattern, *name) || IsHostDirectory(dir, entry)) continue;
    take(*name);
  }
  return NO_ERROR;
}

}  // namespace os2::dos

using namespace os2::dos;

APIRET DosFindFirst(std::string_view fileSpec, HDIR* dir, ULONG attribute, void* buffer,
                    ULONG length, ULONG* count, ULONG level) {
  if (!dir || !count || !buffer) return ERROR_INVALID_PARAMETER;
  if (level != FIL_STANDARD && level != FIL_QUERYEASIZE) return ERROR_INVALID_LEVEL;
  const HDIR requested = *dir;
  if (requested != HDIR_CREATE && requested != HDIR_SYSTEM && !Searches().Exists(requested))
    return ERROR_INVALID_HANDLE;
  ResolvedPath spec;
  if (APIRET rc = ResolvePath(fileSpec, spec, NameUse::Wildcard)) {
    *count = 0;
    return rc;
  }
  auto search = std::make_shared<Search>();
  search->level = level;
  search->drive = *spec.driveConfig;
  if (!spec.IsRoot()) search->entries = ListMatches(spec, attribute);
  if (APIRET rc = FillBuffer(*search, buffer, length, count)) return rc;
  *dir = Searches().Install(requested, std::move(search));
  return NO_ERROR;
}

APIRET DosFindNext(HDIR dir, void* buffer, ULONG length, ULONG* count) {
  if (!count || !buffer) return ERROR_INVALID_PARAMETER;
  auto search = Searches().Find(dir);
  if (!search) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(search->mutex);
  return FillBuffer(*search, buffer, length, count);
}

APIRET DosFindClose(HDIR dir) {
  return Searches().Remove(dir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
