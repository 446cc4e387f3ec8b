// Where the shell keeps its objects: in the running profiles and in the
// extended attributes of file-system objects, so a backup and restore of a
// desktop tree and its profiles carries them.
//
//  - Object handles: file-system objects 0x3xxxx (the handle table,
//    handle_table.h), abstract objects 0x2xxxx.
//  - User profile:
//      PM_Workplace:Location   object ID ("<WP_DESKTOP>") -> 4-byte handle
//      PM_Abstract:Objects     "%lX" of the abstract handle's low 16 bits
//                              -> the object's record (below)
//      PM_Abstract:FldrContent "%lX" of the folder handle's low 16 bits
//                              -> the folder's abstract objects: 4-byte
//                              handles in the folder's order
//      PM_Workplace:FolderPos  "%lu" of a folder's handle + suffix -> its
//                              window position (WinStoreWindowPos)
//      PM_Abstract:Counter     LastGiven: the last abstract handle given
//                              (decimal), so a destroyed object's handle is
//                              not given again until the numbers wrap
//  - System profile:
//      PM_Objects:ClassTable   registered classes, "class\0module\0" pairs
//      PM_Objects:ClassReplace replacements, "old\0new\0" pairs
//  - A file-system object's record is its .CLASSINFO attribute (EAT_BINARY:
//    type word, 16-bit length, the record); a title that is not its name
//    is its .LONGNAME (EAT_ASCII); its icon data is .ICON (EAT_ICON).
//
// An object's record, little-endian: the class name and a zero byte, then
// the saved values, each: 16-bit length of the class key, the class key,
// 32-bit key, 16-bit value length, the value. They are what wpSaveString /
// wpSaveData / wpSaveLong wrote under (class key, key).
//
// Changes that read and write back (a new abstract handle, a folder's list,
// an object ID) hold StoreLock, an open-file-description lock on
// "<user profile host file>:objects", so processes sharing the running
// profiles never lose each other's objects or hand out one handle twice.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/os2def.h"
#include "dos/side_file_lock.h"
#include "wptypes.h"

namespace os2::wps {

inline constexpr ULONG kAbstractHandleClass = 2;
inline constexpr char kLocationApp[] = "PM_Workplace:Location";
inline constexpr char kAbstractObjectsApp[] = "PM_Abstract:Objects";
inline constexpr char kFolderContentApp[] = "PM_Abstract:FldrContent";
inline constexpr char kAbstractCounterApp[] = "PM_Abstract:Counter";
inline constexpr char kLastGivenKey[] = "LastGiven";
inline constexpr char kFolderPosApp[] = "PM_Workplace:FolderPos";
inline constexpr char kObjectsApp[] = "PM_Objects";
inline constexpr char kClassTableKey[] = "ClassTable";
inline constexpr char kClassReplaceKey[] = "ClassReplace";
inline constexpr char kInstallObjectApp[] = "PM_InstallObject";
inline constexpr char kClassInfoEa[] = ".CLASSINFO";
inline constexpr char kLongNameEa[] = ".LONGNAME";
inline constexpr char kIconEa[] = ".ICON";

constexpr HOBJECT AbstractObjectHandle(USHORT handle) { return (kAbstractHandleClass << 16) | handle; }
constexpr bool IsAbstractHandle(HOBJECT object) {
  return (object >> 16) == kAbstractHandleClass && (object & 0xFFFF) != 0;
}
std::string HandleKey(HOBJECT object);  // "%lX" of the low 16 bits

using Bytes = std::vector<std::byte>;

struct ObjectRecord {
  std::string className;
  std::map<std::pair<std::string, ULONG>, Bytes> values;  // (class key, key) -> value
};
Bytes EncodeObjectRecord(const ObjectRecord& record);
bool DecodeObjectRecord(std::span<const std::byte> bytes, ObjectRecord& record);

// Held for one read-modify-write of the store (RAII; NO_ERROR from Take).
// A thread that already holds it takes it again at once (a method that
// changes an object ID may run inside a creation that holds it).
class StoreLock {
 public:
  StoreLock() = default;
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  APIRET Take();

 private:
  dos::SideFileLock lock_;
  bool counted_ = false;
};

// --- Abstract objects (user profile) --------------------------------------------------
// The next free abstract handle after the highest in use and the last
// given (wrapping round); the caller holds the lock and writes the record.
APIRET AllocateAbstractHandle(HOBJECT& object);
bool ReadAbstractRecord(HOBJECT object, Bytes& bytes);
APIRET WriteAbstractRecord(HOBJECT object, const Bytes& bytes);
APIRET DeleteAbstractRecord(HOBJECT object);

// --- Folder contents -------------------------------------------------------------------
std::vector<HOBJECT> ReadFolderContent(HOBJECT folder);
APIRET WriteFolderContent(HOBJECT folder, const std::vector<HOBJECT>& content);
// Read-modify-write under the lock.
APIRET AddToFolderContent(HOBJECT folder, HOBJECT object);
APIRET RemoveFromFolderContent(HOBJECT folder, HOBJECT object);

// --- Object IDs --------------------------------------------------------------------------
HOBJECT FindObjectId(std::string_view objectId);  // 0 when none
APIRET WriteObjectId(std::string_view objectId, HOBJECT object);
APIRET RemoveObjectId(std::string_view objectId);

// --- File-system objects (extended attributes) -----------------------------------------
// Missing attributes are no error: an empty record / title.
APIRET ReadFileSystemRecord(std::string_view os2Path, Bytes& record, std::string& longName);
APIRET WriteFileSystemRecord(std::string_view os2Path, const Bytes& record, std::string_view longName);
APIRET ReadIconEa(std::string_view os2Path, Bytes& icon);
APIRET WriteIconEa(std::string_view os2Path, const Bytes& icon);

// --- Registered classes (system profile) ---------------------------------------------------
struct RegisteredClass {
  std::string className;
  std::string moduleName;
};
std::vector<RegisteredClass> ReadClassTable();
APIRET WriteClassTable(const std::vector<RegisteredClass>& classes);
std::vector<std::pair<std::string, std::string>> ReadClassReplacements();
APIRET WriteClassReplacements(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace os2::wps
