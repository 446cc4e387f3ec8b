#include "handle_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>

#include "dos/host_watch.h"
#include "dos/os2err.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "dos/side_file_lock.h"
#include "dos/state.h"
#include "prf/prf.h"
#include "prf/profile_internal.h"
#include "prf/write_behind.h"
#include "path_map.h"

namespace os2::wps {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kRecordFixed = 33;       // record bytes besides the name
constexpr std::size_t kRecordHeader = 32;      // up to the name
constexpr std::size_t kNameLengthOffset = 30;
constexpr std::size_t kMaxName = 255;

struct Node {
  USHORT handle = 0;
  USHORT parent = 0;
  std::string name;
};

// The nodes that follow one DRIV record.
struct DriveGroup {
  std::vector<Node> nodes;
};

struct Table {
  std::string app;         // application the blocks came from
  bool appNamed = false;   // HandlesAppName names it
  USHORT lastGiven = 0;
  std::vector<DriveGroup> groups;
  std::vector<Bytes> blocks;  // as read or last written
  // Since `blocks`: nodes added at the end of the table, or (reencode) any
  // other change, or blocks not laid out by EncodeBlocks.
  struct Place {
    std::uint32_t group;
    std::uint32_t index;
  };
  std::vector<Place> appended;
  bool reencode = true;
  std::size_t edits = 0;     // grows with every change of the records
  std::size_t reshapes = 0;  // grows with every change but an added record

  // Flat, as the lookups of every new handle run through them: where each
  // handle's node is (group kNoGroup: none), and ChildKey → handle.
  static constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;
  std::vector<Place> places;
  std::size_t count = 0;
  PathMap children;
  // Whole paths found before, trusted while `reshapes` is what it was when
  // they were found (ForgetFoundIfReshaped): an added record changes no
  // path's handle, so a burst of new handles keeps finding their parents
  // here.
  mutable PathMap walked;  // → handle
  // Absolute ASCII paths as callers gave them that named an existing
  // object, with the host path they led to, trusted as `walked` is and
  // while the system they were resolved in is the current one: asking
  // again costs the stat that tells the object is still there.
  struct Asked {
    std::shared_ptr<const dos::SystemConfig> system;
    std::string host;
    USHORT handle = 0;
  };
  mutable PathMap askedPaths;  // → 1 + index in `asked`
  mutable std::vector<Asked> asked;
  mutable std::size_t foundReshapes = 0;
  // Keys made by lookups, kept so that finding a handle allocates nothing
  // (a table is used by one thread at a time: the cache's under its mutex).
  mutable std::string childKey, walkKey;

  // The parent's two bytes and the name in upper case, into `key`.
  static void MakeChildKey(USHORT parent, std::string_view name, std::string& key) {
    key.assign({static_cast<char>(parent & 0xFF), static_cast<char>(parent >> 8)});
    AppendUpper(name, key);
  }
  static void AppendUpper(std::string_view name, std::string& key) {
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      key += dos::UpperName(name);  // the code page's case rules
      return;
    }
    const std::size_t at = key.size();
    key.append(name);  // then upper-cased in place: one append, not one per character
    for (std::size_t i = at; i < key.size(); ++i)
      if (key[i] >= 'a' && key[i] <= 'z') key[i] = static_cast<char>(key[i] - 'a' + 'A');
  }
  static std::string ChildKey(USHORT parent, std::string_view name) {
    std::string key;
    MakeChildKey(parent, name, key);
    return key;
  }
  const Place* PlaceOf(USHORT handle) const {
    return handle < places.size() && places[handle].group != kNoGroup ? &places[handle] : nullptr;
  }
  bool Holds(USHORT handle) const { return PlaceOf(handle) != nullptr; }
  const Node* Find(USHORT handle) const {
    const Place* place = PlaceOf(handle);
    return place ? &groups[place->group].nodes[place->index] : nullptr;
  }
  USHORT Child(USHORT parent, std::string_view name) const {
    MakeChildKey(parent, name, childKey);
    return static_cast<USHORT>(children.Find(childKey));
  }
  // Indexes one node; false (and nothing indexed) when its handle is taken.
  bool Index(std::size_t group, std::size_t index) {
    const Node& node = groups[group].nodes[index];
    if (Holds(node.handle)) return false;
    if (node.handle >= places.size()) places.resize(node.handle + 1, Place{kNoGroup, 0});
    places[node.handle] = Place{static_cast<std::uint32_t>(group), static_cast<std::uint32_t>(index)};
    ++count;
    MakeChildKey(node.parent, node.name, childKey);
    children.AddNew(childKey, node.handle);  // as readers take the first of two alike
    return true;
  }
  void ClearIndex() {
    places.clear();
    count = 0;
    children.Clear();
  }
  void Reindex() {
    reencode = true;
    ++edits;
    ++reshapes;
    ClearIndex();
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (std::size_t i = 0; i < groups[g].nodes.size(); ++i) Index(g, i);
  }
  void Add(std::size_t group, Node node) {
    ++edits;
    if (group == groups.size()) groups.emplace_back();
    groups[group].nodes.push_back(std::move(node));
    Index(group, groups[group].nodes.size() - 1);
    if (group + 1 == groups.size())
      appended.push_back({static_cast<std::uint32_t>(group), static_cast<std::uint32_t>(groups[group].nodes.size() - 1)});
    else
      reencode = true;  // records in the middle move what follows
  }
  std::size_t Count() const { return count; }
  void ForgetFoundIfReshaped() const {
    if (foundReshapes == reshapes) return;
    walked.Clear();
    askedPaths.Clear();
    asked.clear();
    foundReshapes = reshapes;
  }
};

// ---- bytes ----

USHORT Get16(const Bytes& block, std::size_t at) {
  return static_cast<USHORT>(std::to_integer<unsigned>(block[at]) | std::to_integer<unsigned>(block[at + 1]) << 8);
}

void Put16(Bytes& out, USHORT value) {
  out.push_back(static_cast<std::byte>(value & 0xFF));
  out.push_back(static_cast<std::byte>(value >> 8));
}

bool TagAt(const Bytes& block, std::size_t at, const char* tag) {
  if (at + 4 > block.size()) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    char c = static_cast<char>(block[at + i]);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != tag[i]) return false;
  }
  return true;
}

bool SameBytes(std::span<const std::byte> a, std::span<const std::byte> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Position of the next "NODE" followed by the byte 1 at or after `from`.
std::size_t NextNode(const Bytes& block, std::size_t from) {
  for (std::size_t at = from; at + 5 <= block.size(); ++at)
    if (std::memcmp(block.data() + at, "NODE\x01", 5) == 0) return at;
  return block.size();
}

// Reads the records of one block into the table. A DRIV record opens a new
// drive group; a damaged record ends the block.
void ParseBlock(const Bytes& block, std::size_t start, Table& table) {
  std::size_t at = start;
  while (at + kRecordHeader <= block.size()) {
    if (TagAt(block, at, "DRIV")) {
      table.groups.emplace_back();
      at = NextNode(block, at + 4);
      continue;
    }
    if (!TagAt(block, at, "NODE") || Get16(block, at + 4) != 1) {
      at = NextNode(block, at + 1);
      continue;
    }
    std::size_t length = Get16(block, at + kNameLengthOffset);
    if (length > kMaxName || at + length + kRecordFixed > block.size()) return;
    Node node;
    node.handle = Get16(block, at + 6);
    node.parent = Get16(block, at + 8);
    node.name.assign(reinterpret_cast<const char*>(block.data() + at + kRecordHeader), length);
    at += length + kRecordFixed;
    if (node.handle == 0 || table.Holds(node.handle)) continue;
    if (table.groups.empty()) table.groups.emplace_back();
    table.groups.back().nodes.push_back(std::move(node));
    table.Index(table.groups.size() - 1, table.groups.back().nodes.size() - 1);
  }
}

void ParseBlocks(Table& table) {
  table.groups.clear();
  table.ClearIndex();
  table.lastGiven = 0;
  for (std::size_t i = 0; i < table.blocks.size(); ++i) {
    const Bytes& block = table.blocks[i];
    std::size_t start = 0;
    if (i == 0) {
      if (block.size() < kHeaderSize) continue;
      table.lastGiven = Get16(block, 0);
      start = kHeaderSize;
    }
    ParseBlock(block, start, table);
  }
  std::erase_if(table.groups, [](const DriveGroup& group) { return group.nodes.empty(); });
  table.Reindex();
}

void AppendRecord(Bytes& out, const char* tag, USHORT handle, USHORT parent, std::string_view name) {
  out.insert(out.end(), reinterpret_cast<const std::byte*>(tag), reinterpret_cast<const std::byte*>(tag) + 4);
  Put16(out, 1);
  Put16(out, handle);
  Put16(out, parent);
  out.insert(out.end(), 20, std::byte{0});
  Put16(out, static_cast<USHORT>(name.size()));
  out.insert(out.end(), reinterpret_cast<const std::byte*>(name.data()),
             reinterpret_cast<const std::byte*>(name.data()) + name.size());
  out.push_back(std::byte{0});
}

// Appends records to the last block, or a new one where it would outgrow
// the block limit (a record never straddles two blocks).
class BlockWriter {
 public:
  explicit BlockWriter(std::vector<Bytes>& blocks) : blocks_(blocks) {}
  void Drive(const DriveGroup& group) {
    const Node& first = group.nodes.front();
    const Node* root = first.parent == 0 ? &first : nullptr;
    AppendRecord(record_, "DRIV", root ? root->handle : 0, 0, root ? root->name : std::string_view{});
    Place();
  }
  void Record(const Node& node) {
    AppendRecord(record_, "NODE", node.handle, node.parent, node.name);
    Place();
  }

 private:
  void Place() {
    if (blocks_.back().size() + record_.size() > kMaxHandleBlock) blocks_.emplace_back();
    blocks_.back().insert(blocks_.back().end(), record_.begin(), record_.end());
    record_.clear();
  }
  std::vector<Bytes>& blocks_;
  Bytes record_;
};

void PutHeader(Bytes& first, USHORT lastGiven, USHORT stamp) {
  first[0] = static_cast<std::byte>(lastGiven & 0xFF);
  first[1] = static_cast<std::byte>(lastGiven >> 8);
  first[2] = static_cast<std::byte>(stamp & 0xFF);
  first[3] = static_cast<std::byte>(stamp >> 8);
}

std::vector<Bytes> EncodeBlocks(const Table& table, USHORT stamp) {
  std::vector<Bytes> blocks(1, Bytes(kHeaderSize));
  PutHeader(blocks[0], table.lastGiven, stamp);
  BlockWriter writer(blocks);
  for (const DriveGroup& group : table.groups) {
    writer.Drive(group);
    for (const Node& node : group.nodes) writer.Record(node);
  }
  return blocks;
}

// Brings table.blocks up to the table, marking the blocks whose bytes
// changed: nodes added at the end are appended to the blocks in place;
// any other change encodes the table anew.
void UpdateBlocks(Table& table, USHORT stamp, std::vector<bool>& changed) {
  if (table.reencode || table.blocks.empty()) {
    std::vector<Bytes> blocks = EncodeBlocks(table, stamp);
    changed.assign(blocks.size(), true);
    for (std::size_t i = 0; i < std::min(blocks.size(), table.blocks.size()); ++i)
      changed[i] = !SameBytes(table.blocks[i], blocks[i]);
    table.blocks = std::move(blocks);
  } else {
    std::size_t before = table.blocks.size();
    std::size_t lastBefore = table.blocks.back().size();
    BlockWriter writer(table.blocks);
    for (const Table::Place& place : table.appended) {
      const DriveGroup& group = table.groups[place.group];
      if (place.index == 0) writer.Drive(group);
      writer.Record(group.nodes[place.index]);
    }
    PutHeader(table.blocks[0], table.lastGiven, stamp);
    changed.assign(table.blocks.size(), false);
    changed[0] = true;
    if (table.blocks[before - 1].size() != lastBefore) changed[before - 1] = true;
    for (std::size_t i = before; i < table.blocks.size(); ++i) changed[i] = true;
  }
  table.appended.clear();
  table.reencode = false;
}

// ---- the profile ----

// The running system profile of this process's system.
struct SystemProfile {
  fs::path prefix;
  std::string os2Path;
};

// The running system profile, worked out again only when the system state
// changed (the caller holds the cache's mutex, which guards the copy).
APIRET RunningSystemProfile(const SystemProfile*& out) {
  static std::shared_ptr<const dos::SystemState> seen;
  static SystemProfile running;
  auto state = dos::SharedSystemState();
  if (state != seen) {
    running = SystemProfile{dos::PrefixDirectory(), state->systemProfile};
    seen = std::move(state);
  }
  if (running.os2Path.empty()) return ERROR_INVALID_FUNCTION;
  out = &running;
  return NO_ERROR;
}

// One profile call per value, so a block is read as one consistent piece.
bool ReadValue(PCSZ app, PCSZ key, Bytes& out) {
  out.resize(kMaxHandleBlock);
  ULONG length = kMaxHandleBlock;
  bool ok = PrfQueryProfileData(HINI_SYSTEMPROFILE, app, key, out.data(), &length);
  out.resize(ok ? length : 0);
  return ok;
}

std::string BlockKey(std::size_t index) { return "BLOCK" + std::to_string(index + 1); }

void ReadActiveApp(Table& table) {
  Bytes name;
  table.appNamed = ReadValue(kActiveHandlesApp, kHandlesAppNameKey, name);
  if (!table.appNamed) {
    table.app = kFallbackHandlesApp;
    return;
  }
  table.app.assign(reinterpret_cast<const char*>(name.data()), name.size());
  table.app.resize(std::strlen(table.app.c_str()));
  if (table.app.empty()) {
    table.app = kFallbackHandlesApp;
    table.appNamed = false;
  }
}

// What this process last read or wrote, reused while the profile layer's
// generation of the system profile is unchanged (it changes with every
// write of this process and every reload of a file another one replaced),
// and, while this process holds the table for a write-behind, the one
// authoritative table.
struct Cache {
  // Also orders the changes of this process's threads. Recursive: the
  // profile layer calls the write-behind back from profile calls made
  // under it.
  std::recursive_mutex mutex;
  bool valid = false;
  std::uint64_t generation = 0;
  Table table;
  std::uint64_t loads = 0;  // grows whenever `table` is read anew
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Exclusive lock on "<system profile host file>:handles", held from a
// change of the table until it is on disk.
class TableLock {
 public:
  // Fails at once with ERROR_WRITE_FAULT where the profile cannot be
  // written (a write-protected or missing drive), before anything changes.
  APIRET Take(const std::string& systemProfile) {
    dos::ResolvedPath where;
    if (dos::ResolvePath(systemProfile, where) != NO_ERROR || dos::CheckWritable(where) != NO_ERROR)
      return ERROR_WRITE_FAULT;
    limited_ = where.driveConfig->capacity != 0;
    return lock_.Take(where.host, "handles");
  }
  // The drive has a capacity beyond which writes fail (a test's fault).
  bool Limited() const { return limited_; }

 private:
  dos::SideFileLock lock_;
  bool limited_ = false;
};

// Waits (a while at most) until no other process holds the table's lock,
// so a table read now holds what a write-behind of another process was
// about to write.
void WaitForOtherWriters(const std::string& systemProfile) {
  dos::ResolvedPath where;
  if (dos::ResolvePath(systemProfile, where) != NO_ERROR) return;
  fs::path lockPath = where.host;
  lockPath += ":handles";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;  // never held
  constexpr auto kLongestWait = std::chrono::seconds(2);
  const auto until = std::chrono::steady_clock::now() + kLongestWait;
  for (;;) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) break;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(fd);
}

// The stored table into cache.table, unless the cached one is current
// (cache.mutex held). `waitForOthers`: first let a write-behind of another
// process finish, so what is read holds the handles it already gave.
APIRET ReadStoredTable(Cache& cache, const SystemProfile& profile, bool waitForOthers) {
  // No two profile files share a generation, so a running profile of
  // another file or prefix never matches the cached one.
  std::uint64_t generation = os2::prf::PrfProfileGeneration(HINI_SYSTEMPROFILE);
  if (cache.valid && generation != 0 && cache.generation == generation) return NO_ERROR;
  if (waitForOthers) {
    WaitForOtherWriters(profile.os2Path);
    dos::HostWatchScope::LookAgain();
    generation = os2::prf::PrfProfileGeneration(HINI_SYSTEMPROFILE);
  }
  Table fresh;
  ReadActiveApp(fresh);
  for (std::size_t i = 0;; ++i) {
    Bytes block;
    if (!ReadValue(fresh.app.c_str(), BlockKey(i).c_str(), block)) break;
    fresh.blocks.push_back(std::move(block));
  }
  ParseBlocks(fresh);
  cache.table = std::move(fresh);
  ++cache.loads;
  cache.generation = generation;
  cache.valid = generation != 0;
  return NO_ERROR;
}

USHORT NewStamp(const Bytes* oldFirst) {
  static std::mt19937 generator{std::random_device{}()};
  USHORT old = oldFirst && oldFirst->size() >= kHeaderSize ? Get16(*oldFirst, 2) : 0;
  USHORT stamp;
  do stamp = static_cast<USHORT>(generator());
  while (stamp == 0 || stamp == old);
  return stamp;
}

// Writes the changed blocks of `table` through `profile` (a handle opened
// on the system profile, so they wait in memory for its write-back);
// table.blocks then holds what was written.
APIRET WriteBlocks(HINI profile, Table& table) {
  std::string app = table.appNamed ? table.app : kDefaultHandlesApp;
  bool sameApp = table.appNamed;
  std::size_t oldCount = table.blocks.size();
  if (!sameApp) table.reencode = true;  // every block goes to the new application
  std::vector<bool> changed;
  UpdateBlocks(table, NewStamp(table.blocks.empty() ? nullptr : &table.blocks[0]), changed);
  bool ok = true;
  for (std::size_t i = table.blocks.size(); i-- > 0;) {
    if (sameApp && !changed[i]) continue;
    ok = ok && PrfWriteProfileData(profile, app.c_str(), BlockKey(i).c_str(), table.blocks[i].data(),
                                   static_cast<ULONG>(table.blocks[i].size()));
  }
  if (sameApp)
    for (std::size_t i = table.blocks.size(); i < oldCount; ++i)
      ok = ok && PrfWriteProfileData(profile, app.c_str(), BlockKey(i).c_str(), nullptr, 0);
  if (!table.appNamed)
    ok = ok && PrfWriteProfileData(profile, kActiveHandlesApp, kHandlesAppNameKey, app.c_str(),
                                   static_cast<ULONG>(app.size() + 1));
  if (!ok) return ERROR_WRITE_FAULT;
  table.app = app;
  table.appNamed = true;
  return NO_ERROR;
}

// ---- paths ----

// Drive and components of a full OS/2 path, as given (no host access).
struct LogicalPath {
  char drive = 0;
  std::vector<std::string> components;
};

APIRET SplitPath(std::string_view os2Path, LogicalPath& out) {
  std::string full;
  if (APIRET rc = dos::MakeFullPath(os2Path, full)) return rc;
  out.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(full[0])));
  out.components.clear();
  std::size_t at = 3;  // after "C:\"
  while (at < full.size()) {
    std::size_t end = full.find('\\', at);
    if (end == std::string::npos) end = full.size();
    if (end > at) out.components.push_back(full.substr(at, end - at));
    at = end + 1;
  }
  return NO_ERROR;
}

// How far down a path the table has records: the record of the drive's
// root (names 0) or of components[names - 1]; handle 0 when not even the
// root has one.
struct Reached {
  USHORT handle = 0;
  std::size_t names = 0;
};

bool ReachesAll(const Reached& reached, const std::vector<std::string>& components) {
  return reached.handle && reached.names == components.size();
}

// Down from the drive's root, one name at a time.
Reached WalkNames(const Table& table, char drive, const std::vector<std::string>& components) {
  const char root[] = {drive, ':', '\0'};
  Reached reached{table.Child(0, root), 0};
  if (!reached.handle) return {};
  for (const std::string& component : components) {
    const USHORT child = table.Child(reached.handle, component);
    if (!child) break;
    reached = {child, reached.names + 1};
  }
  return reached;
}

// WalkNames, answered from the paths found before while no record was
// removed or moved: a path found again, and a new path whose parent was
// found before (the next of a burst of new handles in one folder), cost a
// look or two and allocate nothing. A walk from the root keeps the path, or
// its parent, for the next time.
Reached Deepest(const Table& table, char drive, const std::vector<std::string>& components) {
  table.ForgetFoundIfReshaped();
  std::string& key = table.walkKey;
  key.assign({static_cast<char>(std::toupper(static_cast<unsigned char>(drive))), ':'});
  std::size_t parentLength = key.size();
  for (const std::string& component : components) {
    parentLength = key.size();
    key += '\\';
    Table::AppendUpper(component, key);
  }
  const std::size_t count = components.size();
  if (std::uint32_t found = table.walked.Find(key)) return {static_cast<USHORT>(found), count};
  const std::string_view parentKey = std::string_view(key).substr(0, parentLength);
  if (count > 0) {
    if (std::uint32_t parent = table.walked.Find(parentKey)) {
      const USHORT child = table.Child(static_cast<USHORT>(parent), components.back());
      if (!child) return {static_cast<USHORT>(parent), count - 1};
      table.walked.Add(key, child);
      return {child, count};
    }
  }
  const Reached reached = WalkNames(table, drive, components);
  if (ReachesAll(reached, components))
    table.walked.Add(key, reached.handle);
  else if (count > 0 && reached.handle && reached.names == count - 1)
    table.walked.Add(parentKey, reached.handle);
  return reached;
}

// The handle of a path in the table, 0 when a component has no record.
USHORT Walk(const Table& table, char drive, const std::vector<std::string>& components) {
  const Reached reached = Deepest(table, drive, components);
  return ReachesAll(reached, components) ? reached.handle : 0;
}

APIRET PathOf(const Table& table, USHORT handle, std::string& path) {
  const Node* node = table.Find(handle);
  if (!node) return ERROR_INVALID_HANDLE;
  std::vector<const Node*> chain{node};
  while (chain.back()->parent != 0) {
    if (chain.size() > table.Count()) return ERROR_PATH_NOT_FOUND;  // a loop
    const Node* parent = table.Find(chain.back()->parent);
    if (!parent) return ERROR_PATH_NOT_FOUND;
    chain.push_back(parent);
  }
  path = chain.back()->name + "\\";
  for (std::size_t i = chain.size() - 1; i-- > 0;) {
    path += chain[i]->name;
    if (i) path += '\\';
  }
  return NO_ERROR;
}

std::size_t GroupOf(const Table& table, USHORT handle) { return table.PlaceOf(handle)->group; }

constexpr std::size_t kMaxRecords = 0xFFFF;  // 16-bit handles, 0 never given

APIRET NextHandle(Table& table, USHORT& handle) {
  if (table.Count() >= kMaxRecords) return ERROR_NOT_ENOUGH_MEMORY;
  USHORT candidate = table.lastGiven;
  do {
    candidate = static_cast<USHORT>(candidate + 1);
  } while (candidate == 0 || table.Holds(candidate));
  table.lastGiven = candidate;
  handle = candidate;
  return NO_ERROR;
}

// The records Assign would add for `paths`, counted before any is added,
// so that a change that cannot be made adds nothing.
struct PlannedRecords {
  std::size_t count = 0;
  std::size_t bytes = 0;  // as stored
};

// The records one path lacks below `reached`: all different.
PlannedRecords PlanRecords(const dos::ResolvedPath& path, const Reached& reached) {
  PlannedRecords planned;
  if (!reached.handle) planned = {1, (2 + kRecordFixed) * 2};  // "C:", and a new drive gets its DRIV too
  for (std::size_t i = reached.handle ? reached.names : 0; i < path.components.size(); ++i) {
    ++planned.count;
    planned.bytes += path.components[i].size() + kRecordFixed;
  }
  return planned;
}

// The same for a batch, whose paths may lack the same records.
PlannedRecords PlanRecords(const Table& table, std::span<const dos::ResolvedPath> paths) {
  if (paths.size() == 1) return PlanRecords(paths[0], Deepest(table, paths[0].drive, paths[0].components));
  PlannedRecords planned;
  std::unordered_set<std::string> added;  // keys of the records to add: the last record there, the names below
  for (const dos::ResolvedPath& path : paths) {
    const Reached reached = Deepest(table, path.drive, path.components);
    std::string key = Table::ChildKey(reached.handle, reached.handle ? "" : std::string{path.drive, ':'});
    if (!reached.handle && added.insert(key).second) {
      ++planned.count;
      planned.bytes += (2 + kRecordFixed) * 2;
    }
    for (std::size_t i = reached.handle ? reached.names : 0; i < path.components.size(); ++i) {
      key += '\\';
      Table::AppendUpper(path.components[i], key);
      if (!added.insert(key).second) continue;
      ++planned.count;
      planned.bytes += path.components[i].size() + kRecordFixed;
    }
  }
  return planned;
}

// Adds records for the components of `path` below `reached`, from the top
// down: below a record just added there is nothing to look for.
APIRET AddMissing(Table& table, const dos::ResolvedPath& path, Reached reached, USHORT& handle) {
  if (ReachesAll(reached, path.components)) {
    handle = reached.handle;
    return NO_ERROR;
  }
  USHORT current = reached.handle;
  if (!current) {
    if (APIRET rc = NextHandle(table, current)) return rc;
    table.Add(table.groups.size(), Node{current, 0, std::string{path.drive, ':'}});
  }
  const std::size_t group = GroupOf(table, current);
  for (std::size_t i = reached.handle ? reached.names : 0; i < path.components.size(); ++i) {
    USHORT child = 0;
    if (APIRET rc = NextHandle(table, child)) return rc;
    table.Add(group, Node{child, current, path.components[i]});
    current = child;
  }
  handle = current;
  return NO_ERROR;
}

APIRET ResolveExisting(std::string_view os2Path, dos::ResolvedPath& path) {
  if (APIRET rc = dos::ResolvePath(os2Path, path)) return rc;
  return path.exists ? NO_ERROR : ERROR_FILE_NOT_FOUND;
}

// Handles of the subtree below (and with) `top`.
std::unordered_set<USHORT> Subtree(const Table& table, USHORT top) {
  std::unordered_set<USHORT> inside{top};
  bool grew = true;
  while (grew) {
    grew = false;
    for (const DriveGroup& group : table.groups)
      for (const Node& node : group.nodes)
        if (!inside.count(node.handle) && inside.count(node.parent)) grew = inside.insert(node.handle).second;
  }
  return inside;
}

void RemoveHandles(Table& table, const std::unordered_set<USHORT>& gone) {
  for (DriveGroup& group : table.groups)
    std::erase_if(group.nodes, [&gone](const Node& node) { return gone.count(node.handle) != 0; });
  std::erase_if(table.groups, [](const DriveGroup& group) { return group.nodes.empty(); });
  table.Reindex();
}

// ---- write-behind ----

// How long a change of the table may wait in this process before it is
// written. A burst of new handles then costs one rewrite of the system
// profile instead of one per handle, and another process that wants to
// change the table waits at most this long (and one write-back) for the
// lock. Lookups in other processes see the change once it is written.
constexpr auto kWriteBehindDelay = std::chrono::milliseconds(50);

bool SameProfile(const SystemProfile& a, const SystemProfile& b) {
  return a.prefix.native() == b.prefix.native() && a.os2Path == b.os2Path;
}

// This process's changes of the table not yet on disk, and the lock that
// keeps the other processes' changes out until they are. The profile
// layer calls it back (write_behind.h); every member runs with the cache's
// mutex held, so it never writes while a change is half made.
class TableWriteBehind final : public os2::prf::DeferredWriter {
 public:
  // Takes the lock for a change of `profile`'s table (`fresh`: just now,
  // so the table must be read again under it). A hold on another profile
  // (the running pair changed) is flushed first.
  APIRET Hold(const SystemProfile& profile, bool& fresh) {
    fresh = false;
    if (lock_ && SameProfile(profile_, profile) && !failed_) return NO_ERROR;
    // Flushed (or given up) before anything else: a hold on another
    // profile, or changes that could not be written yet.
    if (lock_ && !Flush()) return ERROR_WRITE_FAULT;
    auto lock = std::make_unique<TableLock>();
    if (APIRET rc = lock->Take(profile.os2Path)) return rc;
    dos::HostWatchScope::LookAgain();  // what the last holder wrote is read now
    // Opened now, while the path names this system's file: a flush may
    // come after the process moved on to another one.
    hini_ = PrfOpenProfile(0, profile.os2Path.c_str());
    if (!hini_) return ERROR_WRITE_FAULT;
    if (!os2::prf::PrfCheckWritable(hini_)) {
      PrfCloseProfile(hini_);
      hini_ = 0;
      return ERROR_WRITE_FAULT;
    }
    lock_ = std::move(lock);
    profile_ = profile;
    fresh = true;
    return NO_ERROR;
  }
  // Whether the table in the cache is the one of `profile` held here.
  bool HoldsFor(const SystemProfile& profile) const { return lock_ && SameProfile(profile_, profile); }
  bool Held() const { return lock_ != nullptr; }

  // After a change under Hold: written within kWriteBehindDelay.
  void Changed() {
    unapplied_ = true;
    if (scheduled_) return;
    scheduled_ = true;
    os2::prf::ScheduleFlush(*this, std::chrono::steady_clock::now() + kWriteBehindDelay);
  }
  // Room on the drive for `bytes` more of the table (beyond what waits
  // already): a change the write-back could not store is refused now.
  APIRET Reserve(std::size_t bytes) {
    if (bytes == 0 || !lock_->Limited()) return NO_ERROR;
    if (!os2::prf::PrfCheckRoom(hini_, static_cast<ULONG>(reserved_ + bytes))) return ERROR_WRITE_FAULT;
    reserved_ += bytes;
    return NO_ERROR;
  }
  // After Hold without a change: a lock taken for nothing is given back.
  void Unchanged() {
    if (!unapplied_ && !applied_) Release();
  }

  bool Covers(const char* app) const override {
    return !app || std::string_view(app).starts_with(kFallbackHandlesApp) || std::string_view(app) == kActiveHandlesApp;
  }

  void Apply() override {
    Cache& cache = TheCache();
    std::lock_guard guard(cache.mutex);
    if (!lock_ || !unapplied_) return;
    if (WriteBlocks(hini_, cache.table) != NO_ERROR) return;  // Flush reports it
    unapplied_ = false;
    applied_ = true;
    // The table in the cache is what the profile now holds.
    cache.generation = os2::prf::PrfProfileGeneration(hini_);
    cache.valid = cache.generation != 0;
  }

  bool Flush() override {
    Cache& cache = TheCache();
    std::lock_guard guard(cache.mutex);
    if (flushing_) return true;  // the profile calls of this flush
    flushing_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{flushing_};
    if (!lock_) {
      Release();
      return true;
    }
    Apply();
    const bool written = !unapplied_ && (!applied_ || os2::prf::PrfFlushProfile(hini_));
    if (written) {
      Release();
      return true;
    }
    const SystemProfile* running = nullptr;
    if (RunningSystemProfile(running) == NO_ERROR && SameProfile(*running, profile_)) {
      failed_ = true;  // kept, with the lock, and tried again
      return false;
    }
    // The profile is no longer running here (its system was left): what
    // could not reach it is given up, as its own write-backs are.
    cache.valid = false;
    Release();
    return true;
  }

 private:
  void Release() {
    if (hini_) PrfCloseProfile(hini_);
    hini_ = 0;
    lock_.reset();
    unapplied_ = applied_ = failed_ = false;
    reserved_ = 0;
    if (scheduled_) os2::prf::Unschedule(*this);
    scheduled_ = false;
  }

  std::unique_ptr<TableLock> lock_;
  SystemProfile profile_;
  HINI hini_ = 0;           // opened on profile_: the blocks wait in it for the write-back
  bool unapplied_ = false;  // the table changed since its blocks went into the profile
  bool applied_ = false;    // blocks wait in the profile for its write-back
  bool scheduled_ = false;
  bool failed_ = false;     // the last flush could not write
  std::size_t reserved_ = 0;  // bytes the waiting changes add to the profile
  bool flushing_ = false;
};

TableWriteBehind& WriteBehind() {
  static TableWriteBehind writer;
  return writer;
}

// Whether the planned records fit in the handle space and, when written,
// on the drive.
APIRET Admit(const Table& table, const PlannedRecords& planned) {
  if (table.Count() + planned.count > kMaxRecords) return ERROR_NOT_ENOUGH_MEMORY;
  return WriteBehind().Reserve(planned.bytes);
}

// Adds the records of `paths` (handles[i] for paths[i]), once it is sure
// they fit.
APIRET Assign(Table& table, std::span<const dos::ResolvedPath> paths, std::span<USHORT> handles) {
  if (APIRET rc = Admit(table, PlanRecords(table, paths))) return rc;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const dos::ResolvedPath& path = paths[i];
    if (APIRET rc = AddMissing(table, path, Deepest(table, path.drive, path.components), handles[i])) return rc;
  }
  return NO_ERROR;
}

// The same for one path, walked already down to `reached`.
APIRET AssignOne(Table& table, const dos::ResolvedPath& path, const Reached& reached, USHORT& handle) {
  if (ReachesAll(reached, path.components)) {
    handle = reached.handle;
    return NO_ERROR;
  }
  if (APIRET rc = Admit(table, PlanRecords(path, reached))) return rc;
  return AddMissing(table, path, reached, handle);
}

// The current table into cache.table (cache.mutex held): the one held for
// a write-behind, else the stored one, reread when it changed.
APIRET LoadTable(Cache& cache) {
  const SystemProfile* profile = nullptr;
  if (APIRET rc = RunningSystemProfile(profile)) return rc;
  TableWriteBehind& behind = WriteBehind();
  if (behind.HoldsFor(*profile)) return NO_ERROR;
  if (behind.Held()) behind.Flush();  // held for a profile no longer running
  return ReadStoredTable(cache, *profile, !behind.Held());
}

// Runs `change` on the current table, in place, under the cross-process
// lock; what it changed is written by the write-behind. A change that
// fails half way has added records of existing objects only: they stay.
template <typename Change>
APIRET ChangeTable(Change&& change) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);
  const SystemProfile* profile = nullptr;
  if (APIRET rc = RunningSystemProfile(profile)) return rc;
  TableWriteBehind& behind = WriteBehind();
  bool fresh = false;
  if (APIRET rc = behind.Hold(*profile, fresh)) return rc;
  if (fresh) {
    if (APIRET rc = ReadStoredTable(cache, *profile, false)) {
      behind.Unchanged();
      return rc;
    }
  }
  const std::size_t before = cache.table.edits;
  APIRET rc = change(cache.table);
  if (cache.table.edits != before)
    behind.Changed();
  else
    behind.Unchanged();
  return rc;
}

// Answers from the cached table (reread when it changed).
template <typename Look>
APIRET ReadTable(Look&& look) {
  dos::HostWatchScope oneLook;
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);
  if (APIRET rc = LoadTable(cache)) return rc;
  return look(const_cast<const Table&>(cache.table));
}

// ---- paths asked again ----

// A path that resolves the same way whenever it is asked in one system:
// absolute with its drive, and ASCII, whose host form no code page changes.
bool ResolvesAlike(std::string_view os2Path) {
  if (os2Path.size() < 3 || os2Path.size() >= CCHMAXPATH) return false;
  if (!std::isalpha(static_cast<unsigned char>(os2Path[0])) || os2Path[1] != ':' || os2Path[2] != '\\') return false;
  return std::all_of(os2Path.begin(), os2Path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The handle of a path asked before, when the table and the system are
// unchanged and its host object is still there: what resolving it again
// and walking the table would give.
bool FoundAgain(std::string_view os2Path, USHORT& handle) {
  if (!ResolvesAlike(os2Path)) return false;
  bool found = false;
  ReadTable([&](const Table& table) {
    table.ForgetFoundIfReshaped();
    const std::uint32_t number = table.askedPaths.Find(os2Path);
    if (number == 0) return NO_ERROR;
    const Table::Asked& asked = table.asked[number - 1];
    if (asked.system != dos::CurrentSystem()) return NO_ERROR;
    struct stat info {};
    if (::stat(asked.host.c_str(), &info) != 0) return NO_ERROR;
    handle = asked.handle;
    found = true;
    return NO_ERROR;
  });
  return found;
}

// Whether `path` was found under the names as given (not in another case,
// not through "." or ".."): only then is finding its host object again
// what resolving the same text would find.
bool FoundAsGiven(std::string_view os2Path, const dos::ResolvedPath& path) {
  std::string_view tail = os2Path.substr(3);
  if (tail.empty() || !path.driveConfig) return false;
  std::string expected = path.driveConfig->hostDir.native();
  if (!expected.empty() && expected.back() != '/') expected += '/';
  const std::size_t at = expected.size();
  expected += tail;
  std::replace(expected.begin() + static_cast<std::ptrdiff_t>(at), expected.end(), '\\', '/');
  return expected == path.host.native();
}

void RememberAsked(std::string_view os2Path, const dos::ResolvedPath& path, USHORT handle) {
  if (!ResolvesAlike(os2Path) || !FoundAsGiven(os2Path, path)) return;
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);
  const Table& table = cache.table;
  table.ForgetFoundIfReshaped();
  Table::Asked asked{path.system, path.host.native(), handle};
  if (std::uint32_t number = table.askedPaths.Find(os2Path)) {  // one that led elsewhere before
    table.asked[number - 1] = std::move(asked);
    return;
  }
  if (table.asked.size() >= kMaxRecords) {  // spellings without end: as many as there can be handles
    table.askedPaths.Clear();
    table.asked.clear();
  }
  table.asked.push_back(std::move(asked));
  table.askedPaths.Add(os2Path, static_cast<std::uint32_t>(table.asked.size()));
}

}  // namespace

APIRET QueryPathHandle(std::string_view os2Path, USHORT& handle) {
  if (FoundAgain(os2Path, handle)) return NO_ERROR;
  dos::ResolvedPath path;
  if (APIRET rc = ResolveExisting(os2Path, path)) return rc;
  dos::HostWatchScope oneLook;
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);  // remembered with the table it was found in
  const std::size_t edits = cache.table.edits;
  APIRET rc = QueryPathHandle(path, handle);
  // Only a path found: one just added is most often one of a burst of new
  // ones, asked once, which remembering would slow down.
  if (rc == NO_ERROR && cache.table.edits == edits) RememberAsked(os2Path, path, handle);
  return rc;
}

APIRET QueryPathHandle(const dos::ResolvedPath& path, USHORT& handle) {
  if (!path.exists) return ERROR_FILE_NOT_FOUND;
  dos::HostWatchScope oneLook;
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);  // found or added in one go
  Reached reached;
  if (APIRET rc = ReadTable([&](const Table& table) {
        reached = Deepest(table, path.drive, path.components);
        return NO_ERROR;
      }))
    return rc;
  if (ReachesAll(reached, path.components)) {
    handle = reached.handle;
    return NO_ERROR;
  }
  // The walk holds while the table taken for the change is the one walked
  // (it is read again only when another process changed it meanwhile).
  const std::uint64_t walkedLoad = cache.loads;
  return ChangeTable([&](Table& table) {
    if (cache.loads != walkedLoad) reached = Deepest(table, path.drive, path.components);
    return AssignOne(table, path, reached, handle);
  });
}

APIRET QueryPathHandles(std::span<const std::string> paths, std::vector<USHORT>& handles) {
  std::vector<dos::ResolvedPath> resolved(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (APIRET rc = ResolveExisting(paths[i], resolved[i])) return rc;
  std::vector<USHORT> found(paths.size());
  APIRET rc = ChangeTable([&](Table& table) { return Assign(table, resolved, found); });
  if (rc == NO_ERROR) handles = std::move(found);
  return rc;
}

APIRET FindPathHandle(std::string_view os2Path, USHORT& handle) {
  LogicalPath logical;
  if (APIRET rc = SplitPath(os2Path, logical)) return rc;
  return ReadTable([&](const Table& table) {
    handle = Walk(table, logical.drive, logical.components);
    return handle ? NO_ERROR : ERROR_FILE_NOT_FOUND;
  });
}

APIRET QueryHandlePath(USHORT handle, std::string& os2Path) {
  return ReadTable([&](const Table& table) { return PathOf(table, handle, os2Path); });
}

APIRET ForgetPath(std::string_view os2Path) {
  LogicalPath logical;
  if (APIRET rc = SplitPath(os2Path, logical)) return rc;
  return ChangeTable([&](Table& table) {
    USHORT handle = Walk(table, logical.drive, logical.components);
    if (!handle) return ERROR_FILE_NOT_FOUND;
    RemoveHandles(table, Subtree(table, handle));
    return NO_ERROR;
  });
}

APIRET MovePathHandle(std::string_view oldPath, std::string_view newPath) {
  LogicalPath from;
  if (APIRET rc = SplitPath(oldPath, from)) return rc;
  dos::ResolvedPath to;
  if (APIRET rc = dos::ResolvePath(newPath, to)) return rc;
  if (from.components.empty() || to.IsRoot()) return ERROR_ACCESS_DENIED;
  dos::ResolvedPath toParent = to;
  toParent.components.pop_back();
  return ChangeTable([&](Table& table) {
    USHORT moved = Walk(table, from.drive, from.components);
    if (!moved) return ERROR_FILE_NOT_FOUND;
    USHORT parent = 0;
    if (APIRET rc = Assign(table, std::span(&toParent, 1), std::span(&parent, 1))) return rc;
    std::unordered_set<USHORT> subtree = Subtree(table, moved);
    if (subtree.count(parent)) return ERROR_ACCESS_DENIED;  // into itself
    USHORT stale = table.Child(parent, to.components.back());
    if (stale && stale != moved && Subtree(table, stale).count(moved)) return ERROR_ACCESS_DENIED;
    if (stale && stale != moved) {
      RemoveHandles(table, Subtree(table, stale));
      subtree = Subtree(table, moved);
    }
    std::size_t target = GroupOf(table, parent);
    std::size_t source = GroupOf(table, moved);
    std::vector<Node> carried;
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
      for (Node& node : table.groups[g].nodes) {
        if (node.handle != moved) continue;
        node.parent = parent;
        node.name = to.components.back();
      }
    }
    if (target != source) {
      auto& nodes = table.groups[source].nodes;
      for (const Node& node : nodes)
        if (subtree.count(node.handle)) carried.push_back(node);
      std::erase_if(nodes, [&subtree](const Node& node) { return subtree.count(node.handle) != 0; });
      auto& into = table.groups[target].nodes;
      into.insert(into.end(), carried.begin(), carried.end());
      std::erase_if(table.groups, [](const DriveGroup& group) { return group.nodes.empty(); });
    }
    table.Reindex();
    return NO_ERROR;
  });
}

APIRET ListHandles(std::vector<HandleEntry>& entries) {
  return ReadTable([&](const Table& table) {
    entries.clear();
    for (const DriveGroup& group : table.groups) {
      for (const Node& node : group.nodes) {
        HandleEntry entry{node.handle, node.parent, node.name, {}};
        if (PathOf(table, node.handle, entry.path) != NO_ERROR) entry.path.clear();
        entries.push_back(std::move(entry));
      }
    }
    return NO_ERROR;
  });
}

}  // namespace os2::wps

namespace os2::wps {

std::vector<HandleEntry> DecodeHandleBlock(std::span<const std::byte> block, bool first, USHORT* lastGiven) {
  Table table;
  table.blocks.emplace_back(block.begin(), block.end());
  if (!first) table.blocks.insert(table.blocks.begin(), Bytes(kHeaderSize));  // an empty BLOCK1 before it
  ParseBlocks(table);
  if (lastGiven) *lastGiven = first ? table.lastGiven : 0;
  std::vector<HandleEntry> entries;
  for (const DriveGroup& group : table.groups)
    for (const Node& node : group.nodes) entries.push_back({node.handle, node.parent, node.name, {}});
  return entries;
}

}  // namespace os2::wps
