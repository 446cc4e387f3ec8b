#include "paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "codepage.h"
#include "companion.h"
#include "dos.h"
#include "errors.h"
#include "host_files.h"
#include "name_index.h"
#include "os2err.h"

namespace os2::dos {
namespace fs = std::filesystem;

static char UpperChar(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// By the code page's case rules (codepage.h), so "MÜLLER" is "Müller".
std::string UpperName(std::string_view name) { return UpperOs2Name(name, CurrentCodePage()); }

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) == UpperChar(b[i])) continue;
    if (static_cast<unsigned char>(a[i]) < 0x80 && static_cast<unsigned char>(b[i]) < 0x80) return false;
    return UpperName(a) == UpperName(b);
  }
  return true;
}

static bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Characters no OS/2 file system takes in a name.
static bool ForbiddenEverywhere(unsigned char c) {
  switch (c) {  // asked of every character of every name on a path
    case '\\': case '/': case ':': case '"': case '<': case '>': case '|':
      return true;
    default:
      return c < 0x20;
  }
}

// FAT takes fewer characters than HPFS.
static bool ForbiddenOnFat(unsigned char c) {
  return ForbiddenEverywhere(c) || std::strchr(" +,;=[]", c) != nullptr;
}

static APIRET CheckFatName(std::string_view name, NameUse use) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  for (char c : name) {
    if (c == '.' ) continue;
    if (IsWildcard(c)) {
      if (use == NameUse::Wildcard) continue;
      return ERROR_INVALID_NAME;
    }
    if (ForbiddenOnFat(static_cast<unsigned char>(c))) return ERROR_INVALID_NAME;
  }
  if (base.empty() && use != NameUse::Wildcard) return ERROR_INVALID_NAME;
  if (ext.find('.') != std::string_view::npos) return ERROR_FILENAME_EXCED_RANGE;
  // A wildcard pattern may be longer than 8.3 ("*.*" is fine, so is "R000000?.CTL").
  if (use == NameUse::Wildcard && (name.find('*') != std::string_view::npos)) return NO_ERROR;
  if (base.size() > 8 || ext.size() > 3) return ERROR_FILENAME_EXCED_RANGE;
  return NO_ERROR;
}

APIRET CheckName(std::string_view name, FileSystemType type, NameUse use) {
  if (name.empty()) return ERROR_INVALID_NAME;
  if (name == "." || name == "..") return NO_ERROR;
  if (name.size() >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
  if (type == FileSystemType::FAT) return CheckFatName(name, use);
  for (char c : name) {
    if (IsWildcard(c)) {
      if (use == NameUse::Wildcard) continue;
      return ERROR_INVALID_NAME;
    }
    if (ForbiddenEverywhere(static_cast<unsigned char>(c))) return ERROR_INVALID_NAME;
  }
  return NO_ERROR;
}

static bool IsAsciiText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What a FAT drive cannot have stored.
static bool HasAsciiLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool IsVisibleHostName(std::string_view hostName, FileSystemType type) {
  if (hostName == "." || hostName == "..") return false;
  // An ASCII host name is its own OS/2 form: no conversion (listings of
  // large folders ask this of every entry).
  if (IsAsciiText(hostName)) {
    if (CheckName(hostName, type) != NO_ERROR) return false;
    return type != FileSystemType::FAT || !HasAsciiLowerCase(hostName);
  }
  std::optional<std::string> name = Os2FormOfHostName(hostName);  // none: no form in the code page
  if (!name || CheckName(*name, type) != NO_ERROR) return false;
  // A FAT drive shows only what it could have stored: upper case names.
  if (type == FileSystemType::FAT) return UpperName(*name) == *name;
  return true;
}

// The key of a visible host name in a listing: its OS/2 form in upper case.
// An ASCII name is its own OS/2 form: no conversion (a large folder's
// listing keys a hundred thousand).
static std::string ListingKeyOfHostName(std::string_view hostName) {
  if (IsAsciiText(hostName)) return UpperName(hostName);
  return UpperName(Os2FormOfHostName(hostName).value_or(std::string(hostName)));
}

std::string ResolvedPath::Os2Path() const {
  std::string path(1, drive);
  path += ":\\";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) path += '\\';
    path += components[i];
  }
  return path;
}

std::string ResolvedPath::Name() const { return components.empty() ? std::string() : components.back(); }

fs::path ResolvedPath::HostParent() const { return IsRoot() ? host : host.parent_path(); }

// --- The process's current drive and directories --------------------------------
namespace {
struct CurrentDirectories {
  std::mutex mutex;
  bool initialised = false;
  char drive = 'C';
  std::array<std::string, 26> dirs;  // per drive, "OS2\\DLL" without leading "\"
};
CurrentDirectories& Current() {
  static CurrentDirectories current;
  return current;
}
}  // namespace

// At start the current directory comes from the host working directory when
// it lies on a mapped drive, else the boot drive's root.
static void InitialiseCurrent(CurrentDirectories& current, const SystemConfig& system) {
  current.initialised = true;
  current.drive = system.bootDrive;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return;
  std::string os2 = Os2PathOfHost(cwd);
  if (os2.size() < 3) return;
  current.drive = os2[0];
  current.dirs[os2[0] - 'A'] = os2.substr(3);
}

char BootDriveLetter() {
  auto system = CurrentSystem();
  return system ? system->bootDrive : 'C';
}

std::string_view DirectoryPartOf(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) return path.substr(0, cut + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  return path + std::string(name);
}

std::vector<std::string> SplitPathList(std::string_view list) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = std::min(list.find(';', start), list.size());
    std::string_view part = list.substr(start, end - start);
    size_t first = part.find_first_not_of(" \t");
    if (first != std::string_view::npos)
      parts.emplace_back(part.substr(first, part.find_last_not_of(" \t") - first + 1));
    start = end + 1;
  }
  return parts;
}

void ResetCurrentDirectories() {
  CurrentDirectories& current = Current();
  std::lock_guard lock(current.mutex);
  current.initialised = false;
  current.dirs = {};
}

static bool SplitDrive(std::string_view& path, char& drive) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    drive = UpperChar(path[0]);
    path.remove_prefix(2);
    return true;
  }
  return false;
}

static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

static void SplitComponents(std::string_view text, std::vector<std::string>& out) {
  size_t start = 0;
  while (start <= text.size()) {
    // A plain scan: find_first_of looks up every character in the set.
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!part.empty() && part != ".") {
      out.emplace_back(part);
    }
    start = end + 1;
  }
}

// Drive letter and components of a path made absolute against the current
// drive and directory; no host access.
static APIRET AbsoluteComponents(std::string_view path, const SystemConfig& system, char& drive,
                                 std::vector<std::string>& components) {
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  CurrentDirectories& current = Current();
  std::string base;
  {
    std::lock_guard lock(current.mutex);
    if (!current.initialised) InitialiseCurrent(current, system);
    drive = current.drive;
    if (!SplitDrive(path, drive)) drive = current.drive;
    base = current.dirs[drive - 'A'];
  }
  components.clear();
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (!absolute) SplitComponents(base, components);
  SplitComponents(path, components);
  return NO_ERROR;
}

static size_t Os2Length(const std::vector<std::string>& components) {
  size_t length = 3;  // "C:\"
  for (const auto& c : components) length += c.size() + 1;
  return components.empty() ? length : length - 1;
}

// --- Case-insensitive lookup of missing names -------------------------------------
// A name that does not exist as given may still exist in another case, and
// only a listing of the directory can tell. Listings are kept per host
// directory and trusted while the directory's identity and modification
// time are unchanged; the layer's own changes (NoteHostEntryAdded/Removed)
// keep a listing current instead of throwing it away, so creating many
// files in one large folder costs one listing, not one per file. A note
// takes the directory's new state as the listing's own, which would also
// swallow any change made since the listing was last compared with the
// directory; so every ResolvePath compares the listing of the directory it
// ends in (where the caller's change will happen) and drops a stale one.
// What can go unseen is a change by another process between that
// comparison and the layer's note, or within the file system's timestamp
// granularity of the layer's own: then only a lookup of that one new name
// in another case misses.
namespace {
struct DirectoryListing {
  struct timespec modified {};
  ino_t inode = 0;
  dev_t device = 0;
  int watch = -1;  // the inotify watch that keeps it current, if any
  NameIndex byUpperName;  // visible names
  std::unordered_set<std::string> folders;  // those of subfolders (kept in watched listings)
  // Host names of the objects whose companion lies in the folder (or that a
  // companion outlived): a new file of such a name must not take it over.
  std::unordered_set<std::string> withCompanion;
};
// A large folder that other processes keep changing (an archive folder
// many stations write to) is watched instead of listed again after each
// of their changes: the host tells of every entry made or removed, and the
// events waiting are taken in before each lookup. An event is queued before
// the folder is unlocked again, so a lookup after taking them in misses
// no change a look at the host would have seen.
struct FolderWatches {
  UniqueFd inotify;
  bool unavailable = false;  // no inotify to be had: large folders are probed
  pid_t owner = 0;  // a forked child shares the queue: it makes its own
  std::unordered_map<int, std::string> folderOf;  // watch -> host dir
};
// Set once this process has watched a folder: until then no lookup needs
// the cache's lock to ask whether its folder is watched.
std::atomic<bool> anyFolderWatched{false};
struct ListingCache {
  std::mutex mutex;
  std::unordered_map<std::string, DirectoryListing> listings;  // key: type + host dir
  FolderWatches watches;
};
ListingCache& Listings() {
  static ListingCache cache;
  return cache;
}
constexpr size_t kMaxCachedListings = 512;

std::string ListingKey(const fs::path& dir, FileSystemType type) {
  return std::string(1, static_cast<char>('0' + static_cast<int>(type))) + dir.string();
}

bool SameDirectoryState(const DirectoryListing& listing, const struct stat& info) {
  return listing.inode == info.st_ino && listing.device == info.st_dev &&
         listing.modified.tv_sec == info.st_mtim.tv_sec && listing.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// Calls `take(name, type)` for each entry of host folder `dir` (of
// `sizeBytes`), "." and ".." left out. The read asks for as many entries as
// the folder holds at once: each call takes the folder's lock, and in a
// folder other processes keep writing to, every call waits its turn behind
// their creations. False when the folder cannot be read.
template <class Take>
bool ReadFolderEntries(const fs::path& dir, off_t sizeBytes, Take&& take) {
  UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return false;
  // A host entry read takes about twice its size in the folder.
  constexpr size_t kMinBuffer = 32 * 1024, kMaxBuffer = 4 * 1024 * 1024;
  const size_t size = std::clamp<size_t>(2 * static_cast<size_t>(std::max<off_t>(sizeBytes, 0)), kMinBuffer, kMaxBuffer);
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folder.Get(), buffer.get(), size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") take(name, entry->d_type);
    }
  }
}

// Reads the directory; `info` is its state taken before the read, so a
// change during the read shows as a changed state next time.
bool ReadListing(const fs::path& dir, FileSystemType type, const struct stat& info, DirectoryListing& listing) {
  listing = DirectoryListing{};
  listing.modified = info.st_mtim;
  listing.inode = info.st_ino;
  listing.device = info.st_dev;
  // Room for every entry at once: a folder of many thousands would be
  // rehashed a dozen times on the way. A host entry takes 12 bytes or more.
  listing.byUpperName.Reserve(static_cast<size_t>(std::max<off_t>(info.st_size, 0)) / 24);
  return ReadFolderEntries(dir, info.st_size, [&](std::string_view name, unsigned char kind) {
    if (IsCompanionName(name)) listing.withCompanion.emplace(name.substr(0, name.size() - 3));
    if (!IsVisibleHostName(name, type)) return;
    listing.byUpperName.Add(ListingKeyOfHostName(name), name);
    struct stat status {};
    const bool folder = kind == DT_DIR ||
                        (kind != DT_REG && ::stat((dir / name).c_str(), &status) == 0 && S_ISDIR(status.st_mode));
    if (folder) listing.folders.emplace(name);
  });
}

constexpr size_t kMaxWatchedFolders = 16;
constexpr uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Drops the listings of a watched folder (every file system type's) and its watch.
void ForgetWatchedFolder(ListingCache& cache, int watch) {
  auto folder = cache.watches.folderOf.find(watch);
  if (folder == cache.watches.folderOf.end()) return;
  for (int t = 0; t < 3; ++t) cache.listings.erase(ListingKey(folder->second, static_cast<FileSystemType>(t)));
  if (cache.watches.inotify.Valid()) ::inotify_rm_watch(cache.watches.inotify.Get(), watch);
  cache.watches.folderOf.erase(folder);
}

void ForgetAllListings(ListingCache& cache) {
  cache.listings.clear();
  cache.watches = FolderWatches{};
}

// Keeps a listing's set of names with a companion in step with host entry
// `name` made or removed.
void NoteCompanion(DirectoryListing& listing, const std::string& name, bool added) {
  if (!IsCompanionName(name)) return;
  const std::string object = name.substr(0, name.size() - 3);
  if (added)
    listing.withCompanion.insert(object);
  else
    listing.withCompanion.erase(object);
}

// An entry made or removed in a watched folder, in each of its listings.
void ApplyWatchEvent(ListingCache& cache, const std::string& folder, const inotify_event& event) {
  const std::string name = event.name;
  const bool added = event.mask & (IN_CREATE | IN_MOVED_TO);
  for (int t = 0; t < 3; ++t) {
    const auto type = static_cast<FileSystemType>(t);
    auto it = cache.listings.find(ListingKey(folder, type));
    if (it == cache.listings.end()) continue;
    NoteCompanion(it->second, name, added);
    if (!IsVisibleHostName(name, type)) continue;
    NameIndex& names = it->second.byUpperName;
    it->second.folders.erase(name);
    if (added) {
      names.Put(ListingKeyOfHostName(name), name);
      if (event.mask & IN_ISDIR) it->second.folders.insert(name);
    } else {
      names.RemoveIfHost(ListingKeyOfHostName(name), name);
    }
  }
}

// Takes in every event waiting; a lost event (the queue overflowed) or a
// folder gone or moved drops what can no longer be trusted.
void TakeInWatchEvents(ListingCache& cache) {
  FolderWatches& watches = cache.watches;
  if (!watches.inotify.Valid()) return;
  if (watches.owner != ::getpid()) {
    // The parent's queue: its events are not ours to take.
    for (auto& [watch, folder] : watches.folderOf)
      for (int t = 0; t < 3; ++t) cache.listings.erase(ListingKey(folder, static_cast<FileSystemType>(t)));
    watches = FolderWatches{};  // closes this process's copy only
    return;
  }
  alignas(inotify_event) char buffer[64 * 1024];
  // A read that left room for one more event of the longest name took all
  // there was: no second read is needed to hear that nothing is left.
  constexpr ssize_t kRoomForAnyEvent = sizeof(inotify_event) + NAME_MAX + 1;
  for (ssize_t got = sizeof buffer; got > static_cast<ssize_t>(sizeof buffer) - kRoomForAnyEvent;) {
    got = ::read(watches.inotify.Get(), buffer, sizeof buffer);
    if (got <= 0) return;  // EAGAIN: nothing more waiting
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        ForgetAllListings(cache);
        return;
      }
      auto folder = watches.folderOf.find(event->wd);
      if (folder == watches.folderOf.end()) continue;
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
        ForgetWatchedFolder(cache, event->wd);
      else if (event->len > 0)
        ApplyWatchEvent(cache, folder->second, *event);
    }
  }
}

// Whether `info` is still the folder that was listed: a watch follows its
// folder when a folder above is renamed, and the path may name another one.
bool SameFolder(const DirectoryListing& listing, const struct stat& info) {
  return listing.inode == info.st_ino && listing.device == info.st_dev;
}

// A listing of `dir` kept current by a watch, read now if there is none;
// null when the folder cannot be watched (then it is looked at instead).
const DirectoryListing* WatchedListing(ListingCache& cache, const fs::path& dir, const struct stat& dirInfo,
                                       FileSystemType type) {
  TakeInWatchEvents(cache);
  const std::string key = ListingKey(dir, type);
  if (auto it = cache.listings.find(key); it != cache.listings.end() && it->second.watch >= 0) {
    if (SameFolder(it->second, dirInfo)) return &it->second;
    ForgetWatchedFolder(cache, it->second.watch);
  }
  FolderWatches& watches = cache.watches;
  if (watches.unavailable) return nullptr;
  if (!watches.inotify.Valid()) {
    watches.inotify = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    watches.owner = ::getpid();
    watches.unavailable = !watches.inotify.Valid();
    if (watches.unavailable) return nullptr;
  }
  // Watched before it is read: a change made meanwhile is in both, and
  // taking it in twice changes nothing.
  const int watch = ::inotify_add_watch(watches.inotify.Get(), dir.c_str(), kWatchedEvents);
  if (watch < 0) return nullptr;
  if (!watches.folderOf.count(watch) && watches.folderOf.size() >= kMaxWatchedFolders) {
    ::inotify_rm_watch(watches.inotify.Get(), watch);
    return nullptr;
  }
  watches.folderOf[watch] = dir.string();
  anyFolderWatched.store(true, std::memory_order_relaxed);
  if (cache.listings.size() >= kMaxCachedListings) {
    for (auto it = cache.listings.begin(); it != cache.listings.end();)
      it = it->second.watch < 0 ? cache.listings.erase(it) : std::next(it);
  }
  DirectoryListing listing;
  if (!ReadListing(dir, type, dirInfo, listing)) {
    ForgetWatchedFolder(cache, watch);
    return nullptr;
  }
  listing.watch = watch;
  cache.listings.insert_or_assign(key, std::move(listing));
  TakeInWatchEvents(cache);
  auto it = cache.listings.find(key);
  return it == cache.listings.end() ? nullptr : &it->second;
}

void NoteHostChange(const fs::path& hostObject, bool added) {
  const fs::path dir = hostObject.parent_path();
  const std::string name = hostObject.filename().string();
  ListingCache& cache = Listings();
  std::lock_guard lock(cache.mutex);
  for (int t = 0; t < 3; ++t) {
    auto type = static_cast<FileSystemType>(t);
    auto it = cache.listings.find(ListingKey(dir, type));
    if (it == cache.listings.end()) continue;
    // A watched listing hears of the change from its watch, with its kind.
    if (it->second.watch >= 0) continue;
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || info.st_ino != it->second.inode) {
      cache.listings.erase(it);
      continue;
    }
    it->second.modified = info.st_mtim;
    NoteCompanion(it->second, name, added);
    if (!IsVisibleHostName(name, type)) continue;
    if (added)
      it->second.byUpperName.Add(ListingKeyOfHostName(name), name);
    else
      it->second.byUpperName.RemoveIfHost(ListingKeyOfHostName(name), name);
  }
}

// Drops the listings of the folder holding `hostObject` that no longer
// match it, before the caller changes it: a later note must not adopt
// changes the listing never saw.
void DropStaleListingsAbove(const fs::path& hostObject) {
  ListingCache& cache = Listings();
  std::lock_guard lock(cache.mutex);
  if (cache.listings.empty()) return;  // lookups mostly run with nothing listed
  const fs::path dir = hostObject.parent_path();
  struct stat info {};
  bool statted = false, gone = false;
  std::string key = ListingKey(dir, FileSystemType{});
  for (int t = 0; t < 3; ++t) {
    key[0] = static_cast<char>('0' + t);
    auto it = cache.listings.find(key);
    if (it == cache.listings.end()) continue;
    if (!statted) {
      gone = ::stat(dir.c_str(), &info) != 0;
      statted = true;
    }
    if (it->second.watch < 0 && (gone || !SameDirectoryState(it->second, info))) cache.listings.erase(it);
  }
}
}  // namespace

void NoteHostEntryAdded(const fs::path& hostObject) { NoteHostChange(hostObject, true); }
void NoteHostEntryRemoved(const fs::path& hostObject) { NoteHostChange(hostObject, false); }

// Defined below, with the size from which a folder counts as large.
static bool IsLargeFolder(const struct stat& info);

bool ListWatchedFolderFiles(const fs::path& dir, const DriveConfig& drive,
                            const std::function<void(std::string_view hostName)>& take) {
  struct stat info {};
  if (drive.remote || ::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !IsLargeFolder(info)) return false;
  ListingCache& cache = Listings();
  std::lock_guard lock(cache.mutex);
  const DirectoryListing* listing = WatchedListing(cache, dir, info, drive.type);
  if (!listing) return false;
  const bool noFolders = listing->folders.empty();
  listing->byUpperName.ForEachHost([&](std::string_view name) {
    if (noFolders || !listing->folders.count(std::string(name))) take(name);
  });
  return true;
}

// The kept listing of host directory `dir` in state `dirInfo`, read afresh
// when it is missing or stale (a watched one is current once its events
// are taken in, while it still lists the folder at that path); none when
// the folder cannot be read. The caller holds the cache's lock.
static const DirectoryListing* CurrentListing(ListingCache& cache, const fs::path& dir, const struct stat& dirInfo,
                                              FileSystemType type) {
  const std::string key = ListingKey(dir, type);
  TakeInWatchEvents(cache);
  auto it = cache.listings.find(key);
  if (it != cache.listings.end() && it->second.watch >= 0 && !SameFolder(it->second, dirInfo)) {
    ForgetWatchedFolder(cache, it->second.watch);
    it = cache.listings.end();
  }
  if (it == cache.listings.end() || (it->second.watch < 0 && !SameDirectoryState(it->second, dirInfo))) {
    if (cache.listings.size() >= kMaxCachedListings) ForgetAllListings(cache);
    DirectoryListing listing;
    if (!ReadListing(dir, type, dirInfo, listing)) return nullptr;
    it = cache.listings.insert_or_assign(key, std::move(listing)).first;
  }
  return &it->second;
}

// The visible entry of host directory `dir` (in state `dirInfo`) equal to
// `wanted` without regard to case, from the kept listing.
static bool FindListedEntry(const fs::path& dir, const struct stat& dirInfo, const std::string& wanted,
                            FileSystemType type, std::string& found) {
  ListingCache& cache = Listings();
  std::lock_guard lock(cache.mutex);
  const DirectoryListing* listing = CurrentListing(cache, dir, dirInfo, type);
  if (!listing) return false;
  std::optional<std::string_view> entry = listing->byUpperName.Find(UpperName(wanted));
  if (!entry) return false;
  found = *entry;
  return true;
}

// The host name of OS/2 name `wanted` in host directory `dir`: its own host
// form when that exists, else a visible entry equal to it without regard
// to case.
static bool FindHostEntry(const fs::path& dir, const std::string& wanted, FileSystemType type,
                          std::string& found, struct stat& info) {
  std::optional<std::string> hostForm = HostFormOfOs2Name(wanted);
  if (!hostForm) return false;
  fs::path exact = dir / *hostForm;
  if (::stat(exact.c_str(), &info) == 0 && IsVisibleHostName(*hostForm, type)) {
    found = *hostForm;
    return true;
  }
  struct stat dirInfo {};
  if (::stat(dir.c_str(), &dirInfo) != 0) return false;
  std::string actual;
  if (!FindListedEntry(dir, dirInfo, wanted, type, actual)) return false;
  if (::stat((dir / actual).c_str(), &info) != 0) return false;
  found = actual;
  return true;
}

// A folder this large is not listed again after each change another
// process makes to it (an archive folder many stations write to): on a
// local drive its listing is watched (FolderWatches); elsewhere a name
// with few letters is looked for in each of its cases instead.
constexpr off_t kLargeDirectoryBytes = 64 * 1024;
static bool IsLargeFolder(const struct stat& info) { return info.st_size >= kLargeDirectoryBytes; }
constexpr int kMaxProbedLetters = 4;

// Every spelling of `name` in other cases of its ASCII letters; none when
// it has more letters than are worth probing.
static std::optional<std::vector<std::string>> OtherCases(const std::string& name) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::isalpha(static_cast<unsigned char>(name[i]))) letters.push_back(i);
  if (letters.size() > kMaxProbedLetters) return std::nullopt;
  std::vector<std::string> spellings;
  const std::string upper = UpperName(name);
  for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
    std::string spelling = upper;
    for (size_t bit = 0; bit < letters.size(); ++bit)
      if (mask & (1u << bit))
        spelling[letters[bit]] = static_cast<char>(std::tolower(static_cast<unsigned char>(spelling[letters[bit]])));
    if (spelling != name) spellings.push_back(std::move(spelling));
  }
  return spellings;
}

// Whether the cached listing of `dir` is missing or no longer current.
static bool ListingStale(const fs::path& dir, const struct stat& dirInfo, FileSystemType type) {
  ListingCache& cache = Listings();
  std::lock_guard lock(cache.mutex);
  auto it = cache.listings.find(ListingKey(dir, type));
  return it == cache.listings.end() || !SameDirectoryState(it->second, dirInfo);
}

static void DropListing(const fs::path& dir, FileSystemType type) {
  ListingCache& cache = Listings();
  std::lock_guard lock(cache.mutex);
  cache.listings.erase(ListingKey(dir, type));
}

// True when `name`, missing as given, is in `dir` under no other case either.
// `watchable`: on a local drive, where every change raises an event (a
// network drive raises none for another station's).
static bool IsNewName(const fs::path& dir, const struct stat& dirInfo, const std::string& name, FileSystemType type,
                      bool watchable) {
  if (watchable && IsLargeFolder(dirInfo)) {
    ListingCache& cache = Listings();
    std::lock_guard lock(cache.mutex);
    if (const DirectoryListing* listing = WatchedListing(cache, dir, dirInfo, type))
      return !listing->byUpperName.Contains(UpperName(name));
  }
  if (IsLargeFolder(dirInfo) && ListingStale(dir, dirInfo, type)) {
    if (std::optional<std::vector<std::string>> spellings = OtherCases(name)) {
      // A stale listing must not take in the caller's change as current.
      DropListing(dir, type);
      struct stat info {};
      for (const std::string& spelling : *spellings)
        if (::stat((dir / spelling).c_str(), &info) == 0 && IsVisibleHostName(spelling, type)) return false;
      return true;
    }
  }
  std::string found;
  return !FindListedEntry(dir, dirInfo, name, type, found);
}

// Whether host object `object`, named `name`, is missing from its folder as
// the folder's watched listing tells (false when it is not watched): then
// no look at the name is needed, which in a shared folder waits for the
// lock that the other writers' creations hold by turns.
// `dirInfo` gets the folder's state when the answer is true.
static bool KnownNewInWatchedFolder(const std::string& object, const std::string& name, FileSystemType type,
                                    struct stat& dirInfo) {
  if (!anyFolderWatched.load(std::memory_order_relaxed)) return false;
  const std::string dir = object.substr(0, object.rfind('/'));
  ListingCache& cache = Listings();
  std::lock_guard lock(cache.mutex);
  const std::string key = ListingKey(dir, type);
  auto it = cache.listings.find(key);
  if (it == cache.listings.end() || it->second.watch < 0) return false;
  if (::stat(dir.c_str(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode) || !SameFolder(it->second, dirInfo)) return false;
  TakeInWatchEvents(cache);
  it = cache.listings.find(key);
  return it != cache.listings.end() && !it->second.byUpperName.Contains(UpperName(name));
}

// Whether ASCII name `name` (its own host form) is in `dir` (in state
// `dirInfo`) under no case at all. `companionLeft` turns false only when the
// kept listing tells that no companion of the name is there either. A
// folder that cannot be listed tells nothing, as in IsNewName. `watchable`
// as there.
static bool IsFreeName(const fs::path& dir, const struct stat& dirInfo, const std::string& name,
                       FileSystemType type, bool watchable, bool& companionLeft) {
  companionLeft = true;
  ListingCache& cache = Listings();
  if (watchable && IsLargeFolder(dirInfo)) {
    std::lock_guard lock(cache.mutex);
    if (const DirectoryListing* listing = WatchedListing(cache, dir, dirInfo, type)) {
      companionLeft = listing->withCompanion.count(name) != 0;
      return !listing->byUpperName.Contains(UpperName(name));
    }
  }
  if (IsLargeFolder(dirInfo) && ListingStale(dir, dirInfo, type) && OtherCases(name)) {
    struct stat info {};
    if (::stat((dir / name).c_str(), &info) == 0) return false;
    return IsNewName(dir, dirInfo, name, type, false);
  }
  std::lock_guard lock(cache.mutex);
  const DirectoryListing* listing = CurrentListing(cache, dir, dirInfo, type);
  if (!listing) return true;
  companionLeft = listing->withCompanion.count(name) != 0;
  return !listing->byUpperName.Contains(UpperName(name));
}

// The common case in one look: every name exists as given, or all but a
// last one that is new. A name that exists in another case, a wildcard or
// anything missing on the way leaves the walk below to tell, and so does a
// name outside ASCII, whose host form is not its OS/2 form.
static bool IsAscii(const std::string& name) { return IsAsciiText(name); }

// The names have passed CheckName: an ASCII name is then its own visible
// host name, except a FAT name with lower-case letters, and a last name
// checked as a pattern, which must pass as a plain name too.
static bool IsOwnHostName(const std::string& name, FileSystemType type) {
  return IsAscii(name) && (type != FileSystemType::FAT || !HasAsciiLowerCase(name));
}

// On success `components` moves into `out`.
static bool ResolveExactPath(std::vector<std::string>& components, FileSystemType type, NameUse use,
                             ResolvedPath& out) {
  if (components.empty()) return false;
  for (const std::string& component : components)
    if (!IsOwnHostName(component, type)) return false;
  if (use == NameUse::Wildcard && CheckName(components.back(), type) != NO_ERROR) return false;
  // Joined as text: the path is split into its parts once, not per name.
  std::string joined = out.driveConfig->hostDir.native();
  for (const std::string& component : components) {
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += component;
  }
  struct stat info {};
  if (KnownNewInWatchedFolder(joined, components.back(), type, info)) {
    out.components = std::move(components);
    out.host = fs::path(std::move(joined));
    return true;
  }
  if (::stat(joined.c_str(), &info) == 0) {
    fs::path host(std::move(joined));
    out.components = std::move(components);
    out.exists = true;
    out.isDirectory = S_ISDIR(info.st_mode);
    DropStaleListingsAbove(host);
    out.host = std::move(host);
    return true;
  }
  if (errno != ENOENT) return false;
  fs::path host(std::move(joined));
  // A new last name: its folder must be there, and the name must not be
  // there in another case.
  const fs::path dir = host.parent_path();
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (!IsNewName(dir, info, components.back(), type, !out.driveConfig->remote)) return false;
  out.components = std::move(components);
  out.exists = false;
  out.isDirectory = false;
  out.host = std::move(host);
  return true;
}

APIRET ResolvePath(std::string_view path, ResolvedPath& out, NameUse use) {
  out = ResolvedPath{};
  out.system = CurrentSystem();
  if (!out.system) return ERROR_INVALID_DRIVE;
  std::vector<std::string> components;
  components.reserve(8);  // one allocation for the usual depth, not one per doubling
  if (APIRET rc = AbsoluteComponents(path, *out.system, out.drive, components)) return rc;
  out.driveConfig = out.system->Drive(out.drive);
  if (!out.driveConfig) return ERROR_INVALID_DRIVE;
  if (out.driveConfig->notReady) return ERROR_NOT_READY;
  const FileSystemType type = out.driveConfig->type;
  for (size_t i = 0; i < components.size(); ++i) {
    NameUse componentUse = i + 1 == components.size() ? use : NameUse::Plain;
    if (APIRET rc = CheckName(components[i], type, componentUse)) return rc;
  }
  if (Os2Length(components) >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;

  if (ResolveExactPath(components, type, use, out)) return NO_ERROR;

  fs::path host = out.driveConfig->hostDir;
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ERROR_NOT_READY;
  out.exists = true;
  out.isDirectory = true;
  for (size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::string found;
    bool wild = last && use == NameUse::Wildcard &&
                components[i].find_first_of("*?") != std::string::npos;
    if (!wild && FindHostEntry(host, components[i], type, found, info)) {
      if (!last && !S_ISDIR(info.st_mode)) return ERROR_PATH_NOT_FOUND;
      host /= found;
      out.components.push_back(Os2FormOfHostName(found).value_or(found));
      out.isDirectory = S_ISDIR(info.st_mode);
      continue;
    }
    if (!last) return ERROR_PATH_NOT_FOUND;
    std::string name = type == FileSystemType::FAT ? UpperName(components[i]) : components[i];
    std::optional<std::string> hostName = HostFormOfOs2Name(name);
    if (!hostName) return ERROR_INVALID_NAME;  // a byte the code page leaves undefined
    host /= *hostName;
    out.components.push_back(name);
    out.exists = false;
    out.isDirectory = false;
  }
  if (!out.components.empty()) DropStaleListingsAbove(host);
  // A root keeps its trailing separator: its companion (CompanionOf) then
  // lies inside the drive's folder, not beside it.
  out.host = out.components.empty() ? host / "" : host;
  return NO_ERROR;
}

APIRET ListedEntryOf(const ResolvedPath& directory, std::string_view name, ResolvedPath& out) {
  if (!directory.driveConfig || !directory.isDirectory) return ERROR_PATH_NOT_FOUND;
  std::optional<std::string> hostName = HostFormOfOs2Name(name);
  if (!hostName || hostName->empty()) return ERROR_INVALID_NAME;
  out = directory;
  out.components.emplace_back(name);
  if (Os2Length(out.components) >= CCHMAXPATH) {
    out = ResolvedPath{};
    return ERROR_FILENAME_EXCED_RANGE;
  }
  out.host = directory.host / *hostName;
  out.exists = true;
  out.isDirectory = false;
  return NO_ERROR;
}

APIRET CheckNewName(const ResolvedPath& directory, std::string_view name, NewName& out) {
  out = NewName{};
  if (!directory.driveConfig || !directory.isDirectory) return ERROR_PATH_NOT_FOUND;
  const FileSystemType type = directory.driveConfig->type;
  if (APIRET rc = CheckName(name, type)) return rc;
  const std::string given = type == FileSystemType::FAT ? UpperName(name) : std::string(name);
  const size_t length = Os2Length(directory.components) + (directory.IsRoot() ? 0 : 1) + given.size();
  if (length >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  if (!IsAscii(given) || !IsVisibleHostName(given, type)) {
    // Rare names take the full lookup.
    ResolvedPath target;
    if (APIRET rc = ResolvePath(JoinPath(directory.Os2Path(), name), target)) return rc;
    if (target.exists) return ERROR_OPEN_FAILED;
    out.host = std::move(target.host);
    return NO_ERROR;
  }
  const fs::path dir = directory.IsRoot() ? directory.host.parent_path() : directory.host;
  struct stat dirInfo {};
  if (::stat(dir.c_str(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode)) return ERROR_PATH_NOT_FOUND;
  if (!IsFreeName(dir, dirInfo, given, type, !directory.driveConfig->remote, out.companionLeft))
    return ERROR_OPEN_FAILED;
  out.host = dir / given;
  return NO_ERROR;
}

APIRET EntryOf(const ResolvedPath& directory, std::string_view name, ResolvedPath& out) {
  out = ResolvedPath{};
  if (!directory.driveConfig || !directory.isDirectory) return ERROR_PATH_NOT_FOUND;
  const FileSystemType type = directory.driveConfig->type;
  const std::string given(name);
  if (!IsAscii(given) || name == "." || name == "..") return ERROR_NOT_SUPPORTED;
  if (APIRET rc = CheckName(name, type)) return rc;
  struct stat dirInfo {};
  if (::stat(directory.host.c_str(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode)) return ERROR_PATH_NOT_FOUND;
  if (IsLargeFolder(dirInfo)) return ERROR_NOT_SUPPORTED;
  out = directory;
  out.components.push_back(type == FileSystemType::FAT ? UpperName(given) : given);
  if (Os2Length(out.components) >= CCHMAXPATH) {
    out = ResolvedPath{};
    return ERROR_FILENAME_EXCED_RANGE;
  }
  std::string found;
  out.exists = FindListedEntry(directory.host, dirInfo, given, type, found);
  out.isDirectory = false;
  out.host = directory.host / (out.exists ? found : out.components.back());
  if (!out.exists) return NO_ERROR;
  out.components.back() = Os2FormOfHostName(found).value_or(found);
  struct stat info {};
  if (::stat(out.host.c_str(), &info) != 0) return ERROR_NOT_SUPPORTED;  // gone since it was listed
  out.isDirectory = S_ISDIR(info.st_mode);
  return NO_ERROR;
}

APIRET CheckWritable(const ResolvedPath& path) {
  if (!path.driveConfig) return ERROR_INVALID_DRIVE;
  return path.driveConfig->writeProtected ? ERROR_WRITE_PROTECT : NO_ERROR;
}

APIRET MakeFullPath(std::string_view path, std::string& full) {
  auto system = CurrentSystem();
  if (!system) return ERROR_INVALID_DRIVE;
  char drive = 0;
  std::vector<std::string> components;
  if (APIRET rc = AbsoluteComponents(path, *system, drive, components)) return rc;
  full.assign(1, drive);
  full += ":\\";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) full += '\\';
    full += components[i];
  }
  return NO_ERROR;
}

std::string Os2PathOfHost(const fs::path& host) {
  auto system = CurrentSystem();
  if (!system) return {};
  fs::path normal = fs::weakly_canonical(host);
  for (const auto& [letter, drive] : system->drives) {
    std::error_code ec;
    fs::path root = fs::weakly_canonical(drive.hostDir, ec);
    if (ec) continue;
    fs::path relative = normal.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") continue;
    std::string os2(1, letter);
    os2 += ":\\";
    bool first = true;
    for (const auto& part : relative) {
      if (part == ".") continue;
      std::optional<std::string> name = Os2FormOfHostName(part.string());
      if (!name) return {};  // a name the code page cannot show: invisible
      if (!first) os2 += '\\';
      os2 += *name;
      first = false;
    }
    return os2;
  }
  return {};
}

// --- Wildcards ---------------------------------------------------------------
static bool MatchFrom(std::string_view pattern, std::string_view name) {
  while (!pattern.empty()) {
    char p = pattern.front();
    if (p == '*') {
      pattern.remove_prefix(1);
      for (size_t skip = 0; skip <= name.size(); ++skip)
        if (MatchFrom(pattern, name.substr(skip))) return true;
      return false;
    }
    if (p == '?') {
      pattern.remove_prefix(1);
      // "?" also stands for nothing at the end of a name or before its dot.
      if (name.empty() || name.front() == '.') {
        if (MatchFrom(pattern, name)) return true;
        if (name.empty()) return false;
      }
      name.remove_prefix(1);
      continue;
    }
    if (p == '.' && name.empty()) {
      // "NAME" matches "NAME.*" and "NAME.???": the extension may be empty.
      return pattern.find_first_not_of("*?", 1) == std::string_view::npos;
    }
    if (name.empty() || UpperOs2Char(p, CurrentCodePage()) != UpperOs2Char(name.front(), CurrentCodePage()))
      return false;
    pattern.remove_prefix(1);
    name.remove_prefix(1);
  }
  return name.empty();
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  // "*" and "*.*" take every name (a name without a dot has an empty
  // extension): a listing of a whole folder of many thousands asks this of
  // each of them.
  if (pattern == "*.*" || pattern.find_first_not_of('*') == std::string_view::npos)
    return !pattern.empty() || name.empty();
  return MatchFrom(pattern, name);
}

}  // namespace os2::dos

// --- Current drive and directory calls -------------------------------------------
using namespace os2::dos;

APIRET DosSetDefaultDisk(ULONG driveNumber) {
  auto system = CurrentSystem();
  if (!system || driveNumber < 1 || driveNumber > 26) return ERROR_INVALID_DRIVE;
  char letter = static_cast<char>('A' + driveNumber - 1);
  if (!system->Drive(letter)) return ERROR_INVALID_DRIVE;
  CurrentDirectories& current = Current();
  std::lock_guard lock(current.mutex);
  if (!current.initialised) InitialiseCurrent(current, *system);
  current.drive = letter;
  return NO_ERROR;
}

APIRET DosQueryCurrentDisk(ULONG* driveNumber, ULONG* logicalDriveMap) {
  auto system = CurrentSystem();
  if (!system) return ERROR_INVALID_DRIVE;
  CurrentDirectories& current = Current();
  std::lock_guard lock(current.mutex);
  if (!current.initialised) InitialiseCurrent(current, *system);
  if (driveNumber) *driveNumber = static_cast<ULONG>(current.drive - 'A' + 1);
  if (logicalDriveMap) {
    ULONG map = 0;
    for (const auto& entry : system->drives) map |= 1u << (entry.first - 'A');
    *logicalDriveMap = map;
  }
  return NO_ERROR;
}

APIRET DosSetCurrentDir(std::string_view dirName) {
  ResolvedPath resolved;
  if (APIRET rc = ResolvePath(dirName, resolved)) return rc;
  if (!resolved.exists || !resolved.isDirectory) return ERROR_PATH_NOT_FOUND;
  std::string relative;
  for (size_t i = 0; i < resolved.components.size(); ++i) {
    if (i) relative += '\\';
    relative += resolved.components[i];
  }
  CurrentDirectories& current = Current();
  std::lock_guard lock(current.mutex);
  current.dirs[resolved.drive - 'A'] = relative;
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG driveNumber, char* buffer, ULONG* length) {
  auto system = CurrentSystem();
  if (!system || !length) return ERROR_INVALID_PARAMETER;
  CurrentDirectories& current = Current();
  std::string dir;
  {
    std::lock_guard lock(current.mutex);
    if (!current.initialised) InitialiseCurrent(current, *system);
    char letter = driveNumber == 0 ? current.drive : static_cast<char>('A' + driveNumber - 1);
    if (driveNumber > 26 || !system->Drive(letter)) return ERROR_INVALID_DRIVE;
    dir = current.dirs[letter - 'A'];
  }
  if (!buffer || *length < dir.size() + 1) {
    *length = static_cast<ULONG>(dir.size() + 1);
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return NO_ERROR;
}
