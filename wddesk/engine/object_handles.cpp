#include "object_handles.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "dos/paths.h"

namespace wddesk {
namespace {

constexpr std::size_t kRecordHeader = 32;  // a record up to its name
constexpr ULONG kMaxBlock = 65535;
constexpr char kActiveHandlesApp[] = "PM_Workplace:ActiveHandles";
constexpr char kHandlesAppNameKey[] = "HandlesAppName";
constexpr char kFallbackHandlesApp[] = "PM_Workplace:Handles";
constexpr char kLocationApp[] = "PM_Workplace:Location";
constexpr char kDesktopId[] = "<WP_DESKTOP>";
constexpr char kFolderContentApp[] = "PM_Abstract:FldrContent";
constexpr char kFolderPosApp[] = "PM_Workplace:FolderPos";

USHORT Get16(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<USHORT>(std::to_integer<unsigned>(bytes[at]) | std::to_integer<unsigned>(bytes[at + 1]) << 8);
}

bool IsDriveTag(std::span<const std::byte> block, std::size_t at) {
  if (at + 4 > block.size()) return false;
  static constexpr char kTag[] = "DRIV";
  for (std::size_t i = 0; i < 4; ++i)
    if (std::toupper(std::to_integer<int>(block[at + i])) != kTag[i]) return false;
  return true;
}

// The next "NODE" followed by the byte 1 from `from` on, or the block's end.
std::size_t FindNextNode(std::span<const std::byte> block, std::size_t from) {
  static constexpr char kNode[] = "NODE\x01";
  for (std::size_t at = from; at + 5 <= block.size(); ++at)
    if (std::memcmp(block.data() + at, kNode, 5) == 0) return at;
  return block.size();
}

// ---- profile values ----

std::optional<std::string> ReadValue(HINI hini, PCSZ app, PCSZ key) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, app, key, &size)) return std::nullopt;
  std::string value(size, '\0');
  ULONG length = size;
  if (size && !PrfQueryProfileData(hini, app, key, value.data(), &length)) return std::nullopt;
  value.resize(length);
  return value;
}

// A block in one profile call, so it is consistent in itself even while the
// shell writes the table.
bool ReadBlock(HINI hini, PCSZ app, PCSZ key, std::vector<std::byte>& block) {
  block.resize(kMaxBlock);
  ULONG length = kMaxBlock;
  if (!PrfQueryProfileData(hini, app, key, block.data(), &length)) return false;
  block.resize(length);
  return true;
}

bool WriteValue(HINI hini, PCSZ app, const std::string& key, const std::string& value) {
  return PrfWriteProfileData(hini, app, key.c_str(), value.data(), static_cast<ULONG>(value.size()));
}

void DeleteKey(HINI hini, PCSZ app, const std::string& key) { PrfWriteProfileData(hini, app, key.c_str(), nullptr, 0); }

std::vector<std::string> KeyNames(HINI hini, PCSZ app) {
  std::vector<std::string> names;
  std::optional<std::string> list = ReadValue(hini, app, nullptr);
  if (!list) return names;
  for (std::size_t at = 0; at < list->size();) {
    std::size_t end = list->find('\0', at);
    if (end == std::string::npos) end = list->size();
    if (end == at) break;
    names.push_back(list->substr(at, end - at));
    at = end + 1;
  }
  return names;
}

std::string ActiveTableName(HINI systemProfile) {
  std::optional<std::string> name = ReadValue(systemProfile, kActiveHandlesApp, kHandlesAppNameKey);
  if (!name) return kFallbackHandlesApp;
  name->resize(std::strlen(name->c_str()));
  return name->empty() ? std::string(kFallbackHandlesApp) : *name;
}

// ---- the desktop ----

// Low 16 bits of the desktop's handle from the user profile's locations.
std::optional<USHORT> DesktopHandle(HINI userProfile) {
  std::optional<std::string> value = ReadValue(userProfile, kLocationApp, kDesktopId);
  if (!value || value->size() < 2) return std::nullopt;
  return static_cast<USHORT>(static_cast<unsigned char>((*value)[0]) | static_cast<unsigned char>((*value)[1]) << 8);
}

std::string ResolveDesktop(HINI userProfile, HINI systemProfile) {
  std::vector<HandleNode> nodes = ReadHandleTable(systemProfile);
  std::optional<USHORT> desktop = DesktopHandle(userProfile);
  if (!desktop) return {};
  return ResolveHandlePath(nodes, *desktop);
}

ULONG CopyResult(const std::string& path, ULONG* size, char* buffer) {
  ULONG room = size ? *size : 0;
  if (buffer && room > 0) {
    ULONG copied = std::min<ULONG>(room - 1, static_cast<ULONG>(path.size()));
    std::memcpy(buffer, path.data(), copied);
    buffer[copied] = '\0';
  }
  if (size) *size = path.empty() ? 0 : static_cast<ULONG>(path.size() + 1);
  return static_cast<ULONG>(path.size());
}

// A profile opened by path for one query, closed on every path out.
class ProfileByPath {
 public:
  explicit ProfileByPath(PCSZ path) {
    os2::dos::ResolvedPath where;
    if (!path || os2::dos::ResolvePath(path, where) != 0 || !where.exists || where.isDirectory) return;
    handle_ = PrfOpenProfile(0, path);  // the profile layer needs no anchor block
  }
  ~ProfileByPath() {
    if (handle_) PrfCloseProfile(handle_);
  }
  ProfileByPath(const ProfileByPath&) = delete;
  ProfileByPath& operator=(const ProfileByPath&) = delete;
  HINI handle() const { return handle_; }

 private:
  HINI handle_ = 0;
};

// ---- re-keying ----

std::string HexKey(ULONG handle) {
  char text[16];
  std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(handle & 0xFFFF));
  return text;
}

std::string DecimalKey(ULONG handle) { return std::to_string(static_cast<unsigned long>(handle)); }

std::string HandleBytes(ULONG handle) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(handle >> (8 * i) & 0xFF);
  return bytes;
}

struct Move {
  std::string oldKey;
  std::string newKey;
  std::string value;
};

// Deletes every old key first and then writes the new ones, so that a new
// key that equals another element's old key is not lost; a value whose new
// key cannot be written goes back under its old key.
void ApplyMoves(HINI hini, PCSZ app, const std::vector<Move>& moves) {
  for (const Move& move : moves) DeleteKey(hini, app, move.oldKey);
  for (const Move& move : moves)
    if (!WriteValue(hini, app, move.newKey, move.value)) WriteValue(hini, app, move.oldKey, move.value);
}

// Step 1.
void AskMissingHandles(std::span<FolderHandleRemap> list, const QueryObjectFunction& queryObject) {
  if (!queryObject) return;
  for (FolderHandleRemap& element : list)
    if (!element.newHandle) element.newHandle = queryObject(element.newPath.c_str());
}

// Step 2: the content blocks of the old handles.
void TakeContentBlocks(HINI userProfile, std::span<FolderHandleRemap> list) {
  for (FolderHandleRemap& element : list) {
    if (!element.newHandle) continue;
    element.content = ReadValue(userProfile, kFolderContentApp, HexKey(element.oldHandle).c_str());
  }
}

struct LocationEntry {
  std::string key;
  std::string value;
  bool moved = false;
};

// Step 3.
std::vector<LocationEntry> ReadLocations(HINI userProfile) {
  std::vector<LocationEntry> entries;
  for (std::string& key : KeyNames(userProfile, kLocationApp)) {
    std::optional<std::string> value = ReadValue(userProfile, kLocationApp, key.c_str());
    if (value && value->size() == 4) entries.push_back({std::move(key), std::move(*value)});
  }
  return entries;
}

// Step 4.
void MoveLocationsAndContents(HINI userProfile, std::span<FolderHandleRemap> list,
                              std::vector<LocationEntry>& locations) {
  std::vector<Move> contents;
  for (FolderHandleRemap& element : list) {
    if (!element.newHandle) continue;
    std::string old = HandleBytes(element.oldHandle);
    for (LocationEntry& entry : locations) {
      if (entry.moved || entry.value != old) continue;
      entry.moved = true;
      WriteValue(userProfile, kLocationApp, entry.key, HandleBytes(element.newHandle));
      break;
    }
    if (element.content)
      contents.push_back({HexKey(element.oldHandle), HexKey(element.newHandle), *element.content});
  }
  ApplyMoves(userProfile, kFolderContentApp, contents);
}

// Whether a position key belongs to the handle: its decimal digits and then
// no further digit.
bool IsPositionKeyOf(const std::string& key, const std::string& decimal) {
  if (key.size() < decimal.size() || strncasecmp(key.c_str(), decimal.c_str(), decimal.size()) != 0) return false;
  return key.size() == decimal.size() || !std::isdigit(static_cast<unsigned char>(key[decimal.size()]));
}

// Step 5.
void MoveFolderPositions(HINI userProfile, std::span<FolderHandleRemap> list) {
  std::vector<Move> moves;
  for (const std::string& key : KeyNames(userProfile, kFolderPosApp)) {
    for (const FolderHandleRemap& element : list) {
      if (!element.newHandle) continue;
      std::string decimal = DecimalKey(element.oldHandle);
      if (!IsPositionKeyOf(key, decimal)) continue;
      std::optional<std::string> value = ReadValue(userProfile, kFolderPosApp, key.c_str());
      if (value) moves.push_back({key, DecimalKey(element.newHandle) + key.substr(decimal.size()), *value});
      break;
    }
  }
  ApplyMoves(userProfile, kFolderPosApp, moves);
}

}  // namespace

void ParseHandleBlock(std::span<const std::byte> block, std::vector<HandleNode>& nodes) {
  std::size_t position = 0;
  while (position + kRecordHeader <= block.size()) {
    if (IsDriveTag(block, position) || IsDriveTag(block, position + 4)) {
      position = FindNextNode(block, position + 4);
      continue;
    }
    std::size_t length = std::to_integer<std::size_t>(block[position + 30]);
    if (position + length + kHandleNodeFixedSize > block.size()) return;
    HandleNode node;
    node.handle = Get16(block, position + 6);
    node.parent = Get16(block, position + 8);
    const char* name = reinterpret_cast<const char*>(block.data() + position + kRecordHeader);
    node.name.assign(name, strnlen(name, length));
    nodes.push_back(std::move(node));
    position += length + kHandleNodeFixedSize;
  }
}

std::vector<HandleNode> ReadHandleTable(HINI systemProfile) {
  std::vector<HandleNode> nodes;
  std::string app = ActiveTableName(systemProfile);
  std::vector<std::byte> block;
  for (int number = 1;; ++number) {
    std::string key = "BLOCK" + std::to_string(number);
    if (!ReadBlock(systemProfile, app.c_str(), key.c_str(), block)) break;
    ParseHandleBlock(block, nodes);
  }
  return nodes;
}

std::string ResolveHandlePath(const std::vector<HandleNode>& nodes, USHORT handle) {
  std::unordered_map<USHORT, const HandleNode*> first;
  for (const HandleNode& node : nodes) first.emplace(node.handle, &node);
  auto it = first.find(handle);
  if (it == first.end()) return {};
  const HandleNode* current = it->second;
  std::string path = current->name;
  // Each step goes to another record; more steps than records is a loop.
  for (std::size_t steps = 0; current->parent != 0 && steps < nodes.size(); ++steps) {
    auto parent = first.find(current->parent);
    if (parent == first.end()) break;
    current = parent->second;
    path = current->name + "\\" + path;
  }
  return path;
}

ULONG QueryDesktopDirectory(ULONG* size, char* buffer) {
  return CopyResult(ResolveDesktop(HINI_USERPROFILE, HINI_SYSTEMPROFILE), size, buffer);
}

ULONG QueryWorkplaceDesktop(PCSZ userProfile, PCSZ systemProfile, ULONG* size, char* buffer) {
  ProfileByPath user(userProfile);
  ProfileByPath system(systemProfile);
  if (!user.handle() || !system.handle()) return CopyResult({}, size, buffer);
  return CopyResult(ResolveDesktop(user.handle(), system.handle()), size, buffer);
}

void RemapFolderHandles(HINI userProfile, std::span<FolderHandleRemap> list,
                        const QueryObjectFunction& queryObject) {
  AskMissingHandles(list, queryObject);
  TakeContentBlocks(userProfile, list);
  std::vector<LocationEntry> locations = ReadLocations(userProfile);
  MoveLocationsAndContents(userProfile, list, locations);
  MoveFolderPositions(userProfile, list);
}

}  // namespace wddesk
