#include "handle_table.h"


#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "dos/os2err.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "dos/side_file_lock.h"
#include "dos/state.h"
#include "prf/prf.h"
#include "prf/profile_internal.h"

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
    std::size_t group;
    std::size_t index;
  };
  std::vector<Place> appended;
  bool reencode = true;

  std::unordered_map<USHORT, Place> places;
  std::unordered_map<std::string, USHORT> children;  // ChildKey → handle

  static std::string ChildKey(USHORT parent, std::string_view name) {
    std::string key(2, '\0');
    key[0] = static_cast<char>(parent & 0xFF);
    key[1] = static_cast<char>(parent >> 8);
    return key + dos::UpperName(name);
  }
  const Node* Find(USHORT handle) const {
    auto it = places.find(handle);
    return it == places.end() ? nullptr : &groups[it->second.group].nodes[it->second.index];
  }
  USHORT Child(USHORT parent, std::string_view name) const {
    auto it = children.find(ChildKey(parent, name));
    return it == children.end() ? 0 : it->second;
  }
  // Indexes one node; false (and nothing indexed) when its handle is taken.
  bool Index(std::size_t group, std::size_t index) {
    const Node& node = groups[group].nodes[index];
    if (!places.emplace(node.handle, Place{group, index}).second) return false;
    children.emplace(ChildKey(node.parent, node.name), node.handle);
    return true;
  }
  void Reindex() {
    reencode = true;
    places.clear();
    children.clear();
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (std::size_t i = 0; i < groups[g].nodes.size(); ++i) Index(g, i);
  }
  void Add(std::size_t group, Node node) {
    if (group == groups.size()) groups.emplace_back();
    groups[group].nodes.push_back(std::move(node));
    Index(group, groups[group].nodes.size() - 1);
    if (group + 1 == groups.size())
      appended.push_back({group, groups[group].nodes.size() - 1});
    else
      reencode = true;  // records in the middle move what follows
  }
  std::size_t Count() const { return places.size(); }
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
    if (node.handle == 0 || table.places.count(node.handle)) continue;
    if (table.groups.empty()) table.groups.emplace_back();
    table.groups.back().nodes.push_back(std::move(node));
    table.Index(table.groups.size() - 1, table.groups.back().nodes.size() - 1);
  }
}

void ParseBlocks(Table& table) {
  table.groups.clear();
  table.places.clear();
  table.children.clear();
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

// The running system profile, and where its host file lies.
struct SystemProfile {
  fs::path prefix;
  std::string os2Path;
  fs::path host;
};

APIRET RunningSystemProfile(SystemProfile& out) {
  dos::SystemState state = dos::CurrentSystemState();
  if (state.systemProfile.empty()) return ERROR_INVALID_FUNCTION;
  out.prefix = dos::PrefixDirectory();
  out.os2Path = state.systemProfile;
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
// write of this process and every reload of a file another one replaced).
struct Cache {
  std::mutex mutex;  // also orders the changes of this process's threads
  bool valid = false;
  std::uint64_t generation = 0;
  Table table;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// The current table into cache.table (cache.mutex held).
APIRET LoadTable(Cache& cache) {
  // No two profile files share a generation, so a running profile of
  // another file or prefix never matches the cached one.
  std::uint64_t generation = os2::prf::PrfProfileGeneration(HINI_SYSTEMPROFILE);
  if (cache.valid && generation != 0 && cache.generation == generation) return NO_ERROR;
  SystemProfile profile;
  if (APIRET rc = RunningSystemProfile(profile)) return rc;
  Table fresh;
  ReadActiveApp(fresh);
  for (std::size_t i = 0;; ++i) {
    Bytes block;
    if (!ReadValue(fresh.app.c_str(), BlockKey(i).c_str(), block)) break;
    fresh.blocks.push_back(std::move(block));
  }
  ParseBlocks(fresh);
  cache.table = std::move(fresh);
  cache.generation = generation;
  cache.valid = generation != 0;
  return NO_ERROR;
}

// Exclusive lock on "<system profile host file>:handles" for one change.
class TableLock {
 public:
  APIRET Take(const std::string& systemProfile) {
    dos::ResolvedPath where;
    if (APIRET rc = dos::ResolvePath(systemProfile, where)) return rc;
    return lock_.Take(where.host, "handles");
  }

 private:
  dos::SideFileLock lock_;
};

// A profile opened by path, closed on every path out.
class OpenedProfile {
 public:
  explicit OpenedProfile(const std::string& path) : hini_(PrfOpenProfile(0, path.c_str())) {}
  ~OpenedProfile() {
    if (hini_) PrfCloseProfile(hini_);
  }
  OpenedProfile(const OpenedProfile&) = delete;
  OpenedProfile& operator=(const OpenedProfile&) = delete;
  HINI Get() const { return hini_; }

 private:
  HINI hini_;
};

USHORT NewStamp(const Bytes* oldFirst) {
  static std::mt19937 generator{std::random_device{}()};
  USHORT old = oldFirst && oldFirst->size() >= kHeaderSize ? Get16(*oldFirst, 2) : 0;
  USHORT stamp;
  do stamp = static_cast<USHORT>(generator());
  while (stamp == 0 || stamp == old);
  return stamp;
}

// Writes the changed blocks of `table` in one write-back of the system
// profile; table.blocks then holds what was written.
APIRET WriteTable(const std::string& systemProfile, Table& table) {
  std::string app = table.appNamed ? table.app : kDefaultHandlesApp;
  bool sameApp = table.appNamed;
  std::size_t oldCount = table.blocks.size();
  if (!sameApp) table.reencode = true;  // every block goes to the new application
  std::vector<bool> changed;
  UpdateBlocks(table, NewStamp(table.blocks.empty() ? nullptr : &table.blocks[0]), changed);
  OpenedProfile profile(systemProfile);
  if (!profile.Get()) return ERROR_WRITE_FAULT;
  bool ok = true;
  for (std::size_t i = table.blocks.size(); i-- > 0;) {
    if (sameApp && !changed[i]) continue;
    ok = ok && PrfWriteProfileData(profile.Get(), app.c_str(), BlockKey(i).c_str(), table.blocks[i].data(),
                                   static_cast<ULONG>(table.blocks[i].size()));
  }
  if (sameApp)
    for (std::size_t i = table.blocks.size(); i < oldCount; ++i)
      ok = ok && PrfWriteProfileData(profile.Get(), app.c_str(), BlockKey(i).c_str(), nullptr, 0);
  if (!table.appNamed)
    ok = ok && PrfWriteProfileData(profile.Get(), kActiveHandlesApp, kHandlesAppNameKey, app.c_str(),
                                   static_cast<ULONG>(app.size() + 1));
  ok = ok && os2::prf::PrfFlushProfile(profile.Get());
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
  std::string RootName() const { return std::string(1, drive) + ":"; }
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

// The handle of a path in the table, 0 when a component has no record.
USHORT Walk(const Table& table, const LogicalPath& path) {
  USHORT handle = table.Child(0, path.RootName());
  for (const std::string& component : path.components) {
    if (!handle) return 0;
    handle = table.Child(handle, component);
  }
  return handle;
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

std::size_t GroupOf(const Table& table, USHORT handle) { return table.places.at(handle).group; }

APIRET NextHandle(Table& table, USHORT& handle) {
  if (table.Count() >= 0xFFFF) return ERROR_NOT_ENOUGH_MEMORY;
  USHORT candidate = table.lastGiven;
  do {
    candidate = static_cast<USHORT>(candidate + 1);
  } while (candidate == 0 || table.places.count(candidate));
  table.lastGiven = candidate;
  handle = candidate;
  return NO_ERROR;
}

// Adds records for the resolved path and every missing component above it.
APIRET Assign(Table& table, const dos::ResolvedPath& path, USHORT& handle) {
  std::string root = std::string(1, path.drive) + ":";
  USHORT current = table.Child(0, root);
  if (!current) {
    if (APIRET rc = NextHandle(table, current)) return rc;
    table.Add(table.groups.size(), Node{current, 0, root});
  }
  for (const std::string& component : path.components) {
    USHORT child = table.Child(current, component);
    if (!child) {
      if (APIRET rc = NextHandle(table, child)) return rc;
      table.Add(GroupOf(table, current), Node{child, current, component});
    }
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

// Runs `change` on the current table, in place, under the cross-process
// lock and writes the result when it reports that something changed. A
// table left half changed (an error) is read again next time.
template <typename Change>
APIRET ChangeTable(Change&& change) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);
  SystemProfile profile;
  if (APIRET rc = RunningSystemProfile(profile)) return rc;
  TableLock lock;
  if (APIRET rc = lock.Take(profile.os2Path)) return rc;
  if (APIRET rc = LoadTable(cache)) return rc;
  Table& work = cache.table;
  bool changed = false;
  APIRET rc = change(work, changed);
  if (rc == NO_ERROR && changed) rc = WriteTable(profile.os2Path, work);
  if (rc != NO_ERROR) {
    cache.valid = false;
    return rc;
  }
  if (changed) {
    // Nothing else changes the table while the lock is held, so what was
    // written is the table of this generation.
    cache.generation = os2::prf::PrfProfileGeneration(HINI_SYSTEMPROFILE);
    cache.valid = cache.generation != 0;
  }
  return NO_ERROR;
}

// Answers from the cached table (reread when it changed).
template <typename Look>
APIRET ReadTable(Look&& look) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.mutex);
  if (APIRET rc = LoadTable(cache)) return rc;
  return look(const_cast<const Table&>(cache.table));
}

}  // namespace

APIRET QueryPathHandle(std::string_view os2Path, USHORT& handle) {
  dos::ResolvedPath path;
  if (APIRET rc = ResolveExisting(os2Path, path)) return rc;
  LogicalPath logical{path.drive, path.components};
  APIRET rc = ReadTable([&](const Table& table) {
    handle = Walk(table, logical);
    return NO_ERROR;
  });
  if (rc || handle) return rc;
  return ChangeTable([&](Table& table, bool& changed) {
    std::size_t before = table.Count();
    APIRET rc = Assign(table, path, handle);
    changed = table.Count() != before;
    return rc;
  });
}

APIRET QueryPathHandles(std::span<const std::string> paths, std::vector<USHORT>& handles) {
  std::vector<dos::ResolvedPath> resolved(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (APIRET rc = ResolveExisting(paths[i], resolved[i])) return rc;
  std::vector<USHORT> found(paths.size());
  APIRET rc = ChangeTable([&](Table& table, bool& changed) {
    std::size_t before = table.Count();
    for (std::size_t i = 0; i < resolved.size(); ++i)
      if (APIRET rc = Assign(table, resolved[i], found[i])) return rc;
    changed = table.Count() != before;
    return NO_ERROR;
  });
  if (rc == NO_ERROR) handles = std::move(found);
  return rc;
}

APIRET FindPathHandle(std::string_view os2Path, USHORT& handle) {
  LogicalPath logical;
  if (APIRET rc = SplitPath(os2Path, logical)) return rc;
  return ReadTable([&](const Table& table) {
    handle = Walk(table, logical);
    return handle ? NO_ERROR : ERROR_FILE_NOT_FOUND;
  });
}

APIRET QueryHandlePath(USHORT handle, std::string& os2Path) {
  return ReadTable([&](const Table& table) { return PathOf(table, handle, os2Path); });
}

APIRET ForgetPath(std::string_view os2Path) {
  LogicalPath logical;
  if (APIRET rc = SplitPath(os2Path, logical)) return rc;
  return ChangeTable([&](Table& table, bool& changed) {
    USHORT handle = Walk(table, logical);
    if (!handle) return ERROR_FILE_NOT_FOUND;
    RemoveHandles(table, Subtree(table, handle));
    changed = true;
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
  return ChangeTable([&](Table& table, bool& changed) {
    USHORT moved = Walk(table, from);
    if (!moved) return ERROR_FILE_NOT_FOUND;
    USHORT parent = 0;
    if (APIRET rc = Assign(table, toParent, parent)) return rc;
    std::unordered_set<USHORT> subtree = Subtree(table, moved);
    if (subtree.count(parent)) return ERROR_ACCESS_DENIED;  // into itself
    USHORT stale = table.Child(parent, to.components.back());
    if (stale && stale != moved && Subtree(table, stale).count(moved)) return ERROR_ACCESS_DENIED;
    changed = true;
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
