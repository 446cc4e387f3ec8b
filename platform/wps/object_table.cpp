#include "object_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "dos/dos.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "dos/state.h"
#include "handle_table.h"
#include "pm/pmbase.h"
#include "wpabstract.h"
#include "wpfolder.h"

namespace os2::wps {

namespace {

struct Table {
  std::recursive_mutex mutex;
  std::map<HOBJECT, std::unique_ptr<WPObject>> awake;
  std::vector<std::unique_ptr<WPObject>> gone;  // freed or dropped, still readable
  std::filesystem::path prefix;
  std::string userProfile, systemProfile;
};

Table& TheTable() {
  static Table table;
  return table;
}

void DropAll(Table& table) {
  for (auto& [handle, object] : table.awake) table.gone.push_back(std::move(object));
  table.awake.clear();
}

// Objects belong to the profiles they were woken from.
void CheckRunningPair(Table& table) {
  const auto state = dos::SharedSystemState();
  std::filesystem::path prefix = dos::PrefixDirectory();
  if (prefix.native() == table.prefix.native() && state->userProfile == table.userProfile && state->systemProfile == table.systemProfile)
    return;
  DropAll(table);
  table.prefix = prefix;
  table.userProfile = state->userProfile;
  table.systemProfile = state->systemProfile;
}

M_WPObject* ClassNamed(const char* name) { return FindShellClass(name); }

bool Descends(const SOMClass* cls, const char* ancestor) {
  SOMClass* other = SOMClassMgrObject ? SOMClassMgrObject->somClassFromId(ancestor) : nullptr;
  return cls && other && cls->somDescendedFrom(other);
}

std::string ParentPath(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos || slash + 1 == path.size()) return {};
  return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('\\');
  if (slash + 1 == path.size()) return path.substr(0, slash);
  return path.substr(slash + 1);
}

HOBJECT ParentHandle(const std::string& path) {
  std::string parent = ParentPath(path);
  USHORT handle = 0;
  if (parent.empty() || QueryPathHandle(parent, handle) != NO_ERROR) return 0;
  return FileSystemObjectHandle(handle);
}

Bytes TextValue(const std::string& text) {
  Bytes value(text.size() + 1);
  std::memcpy(value.data(), text.c_str(), text.size() + 1);
  return value;
}

const char* DefaultFileSystemClass(const dos::ResolvedPath& where) {
  if (where.IsRoot()) return "WPRootFolder";
  return where.isDirectory ? "WPFolder" : "WPDataFile";
}

// A file-system object's record as the object saved it: .CLASSINFO with
// the title (.LONGNAME, else the name) and the icon data (.ICON) put back.
bool FileSystemRecord(const std::string& path, const dos::ResolvedPath& where, ObjectRecord& record) {
  Bytes stored;
  std::string longName;
  if (ReadFileSystemRecord(path, stored, longName) != NO_ERROR) return false;
  if (stored.empty() || !DecodeObjectRecord(stored, record)) {
    record = {};
    record.className = DefaultFileSystemClass(where);
  }
  record.values[{WPObject::kSaveKey, WPObject::kTitleKey}] = TextValue(longName.empty() ? NameOf(path) : longName);
  Bytes icon;
  if (ReadIconEa(path, icon) == NO_ERROR && !icon.empty())
    record.values[{WPObject::kSaveKey, WPObject::kIconDataKey}] = std::move(icon);
  return true;
}

// Brings the object of `handle` in line with `record`: the awake one when
// it was restored from the same bytes, else a restored (or new) one.
WPObject* Materialize(Table& table, HOBJECT handle, ObjectRecord& record, const std::string* path) {
  Bytes bytes = EncodeObjectRecord(record);
  auto it = table.awake.find(handle);
  auto* existingFs = it != table.awake.end() ? dynamic_cast<WPFileSystem*>(it->second.get()) : nullptr;
  if (it != table.awake.end() && it->second->LastRecord() == bytes && (!path || (existingFs && existingFs->Path() == *path)))
    return it->second.get();
  M_WPObject* cls = FindShellClass(record.className);
  if (path && !Descends(cls, "WPFileSystem")) {
    dos::ResolvedPath where;
    dos::ResolvePath(*path, where);
    cls = ClassNamed(DefaultFileSystemClass(where));
  }
  if (!cls) return nullptr;
  WPObject* object = nullptr;
  if (it != table.awake.end() && it->second->somGetClass() == cls) {
    object = it->second.get();
  } else {
    std::unique_ptr<WPObject> made(dynamic_cast<WPObject*>(cls->somNew()));
    if (!made) return nullptr;
    object = made.get();
    if (it != table.awake.end()) table.gone.push_back(std::move(it->second));
    table.awake[handle] = std::move(made);
  }
  object->SetHandle(handle);
  if (auto* fsObject = dynamic_cast<WPFileSystem*>(object)) fsObject->SetPath(*path);
  object->HoldSaves(true);
  object->wpInitData();
  object->SetRestoreSource(&record);
  object->wpRestoreState(0);
  object->SetRestoreSource(nullptr);
  object->HoldSaves(false);
  if (path) object->SetContainerHandle(ParentHandle(*path));
  object->SetLastRecord(std::move(bytes));
  return object;
}

void Forget(Table& table, HOBJECT handle) {
  auto it = table.awake.find(handle);
  if (it == table.awake.end()) return;
  table.gone.push_back(std::move(it->second));
  table.awake.erase(it);
}

bool HandleExists(HOBJECT handle) {
  if (IsAbstractHandle(handle)) {
    Bytes bytes;
    return ReadAbstractRecord(handle, bytes);
  }
  if (!IsFileSystemObjectHandle(handle)) return false;
  std::string path;
  if (QueryHandlePath(static_cast<USHORT>(handle & 0xFFFF), path) != NO_ERROR) return false;
  dos::ResolvedPath where;
  return dos::ResolvePath(path, where) == NO_ERROR && where.exists;
}

WPObject* Fail(ERRORID error) {
  pm::SetLastError(error);
  return nullptr;
}

}  // namespace

bool ShellAvailable() {
  auto system = dos::CurrentSystem();
  if (!system || !system->shellRunning) return false;
  const auto state = dos::SharedSystemState();
  return !state->userProfile.empty() && !state->systemProfile.empty();
}

WPObject* WakeObject(HOBJECT handle) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  CheckRunningPair(table);
  ObjectRecord record;
  if (IsAbstractHandle(handle)) {
    Bytes bytes;
    if (!ReadAbstractRecord(handle, bytes) || !DecodeObjectRecord(bytes, record)) {
      Forget(table, handle);
      return nullptr;
    }
    return Materialize(table, handle, record, nullptr);
  }
  if (!IsFileSystemObjectHandle(handle)) return nullptr;
  std::string path;
  dos::ResolvedPath where;
  if (QueryHandlePath(static_cast<USHORT>(handle & 0xFFFF), path) != NO_ERROR ||
      dos::ResolvePath(path, where) != NO_ERROR || !where.exists || !FileSystemRecord(path, where, record)) {
    Forget(table, handle);
    return nullptr;
  }
  return Materialize(table, handle, record, &path);
}

HOBJECT ObjectOfId(std::string_view objectId) {
  HOBJECT handle = FindObjectId(objectId);
  return handle && HandleExists(handle) ? handle : 0;
}

HOBJECT ResolveLocation(std::string_view objectIdOrPath) {
  if (objectIdOrPath.empty()) return 0;
  if (objectIdOrPath.front() == '<') return ObjectOfId(objectIdOrPath);
  USHORT handle = 0;
  if (QueryPathHandle(objectIdOrPath, handle) != NO_ERROR) return 0;
  return FileSystemObjectHandle(handle);
}

M_WPObject* FindShellClass(std::string_view className) {
  std::string name(className);
  // A replacement stands in for the class it replaces (a chain at most a few deep).
  auto replacements = ReadClassReplacements();
  for (int depth = 0; depth < 8; ++depth) {
    auto it = std::find_if(replacements.begin(), replacements.end(), [&name](const auto& pair) { return pair.first == name; });
    if (it == replacements.end()) break;
    name = it->second;
  }
  SOMClassMgr* manager = somEnvironmentNew();
  SOMClass* cls = manager->somFindClass(name, 0, 0);
  auto* shellClass = dynamic_cast<M_WPObject*>(cls);
  if (!shellClass) pm::SetLastError(PMERR_INVALID_CLASS);
  return shellClass;
}

// --- Names -----------------------------------------------------------------------------------

static std::string NameFromTitle(std::string_view title, bool shortNames) {
  std::string name;
  for (char c : title) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20) c = ' ';
    else if (std::strchr("\\/:*?\"<>|", c)) c = '_';
    if (c == ' ' && !name.empty() && name.back() == ' ') continue;
    name += c;
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  if (name.empty()) name = "Object";
  if (!shortNames) return name.substr(0, 250);
  std::string base, extension;
  std::size_t dot = name.rfind('.');
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char u = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(u) && u != '_' && u != '-') continue;
    (dot != std::string::npos && i > dot ? extension : base) += static_cast<char>(std::toupper(u));
  }
  if (base.empty()) base = "OBJECT";
  base = base.substr(0, 8);
  extension = extension.substr(0, 3);
  return extension.empty() ? base : base + "." + extension;
}

static std::string Numbered(const std::string& name, int number, bool shortNames) {
  std::string suffix = std::to_string(number);
  if (!shortNames) return name + suffix;
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
  base = base.substr(0, 8 - std::min<std::size_t>(suffix.size(), 7));
  return base + suffix + extension;
}

std::string FreePathForTitle(std::string_view title, std::string_view parentDir, std::string_view self) {
  dos::ResolvedPath parent;
  if (dos::ResolvePath(parentDir, parent) != NO_ERROR || !parent.exists || !parent.isDirectory) return {};
  bool shortNames = !parent.driveConfig->KeepsLongNames();
  std::string base = parent.Os2Path();
  if (base.back() != '\\') base += '\\';
  std::string name = NameFromTitle(title, shortNames);
  for (int number = 1; number < 10000; ++number) {
    std::string candidate = base + name;
    if (dos::CheckName(name, parent.driveConfig->type) != NO_ERROR) return {};
    dos::ResolvedPath where;
    if (dos::ResolvePath(candidate, where) != NO_ERROR) return {};
    if (!where.exists || dos::NamesEqual(candidate, self)) return candidate;
    name = Numbered(NameFromTitle(title, shortNames), number, shortNames);
  }
  return {};
}

// --- Making objects --------------------------------------------------------------------------

WPObject* AdoptPath(M_WPObject* cls, std::string_view os2Path, std::string_view title, std::string_view setup) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  CheckRunningPair(table);
  dos::ResolvedPath where;
  if (dos::ResolvePath(os2Path, where) != NO_ERROR || !where.exists) return Fail(PMERR_INVALID_OBJECT);
  std::string path = where.Os2Path();
  USHORT tableHandle = 0;
  if (QueryPathHandle(path, tableHandle) != NO_ERROR) return Fail(PMERR_INVALID_OBJECT);
  HOBJECT handle = FileSystemObjectHandle(tableHandle);
  std::unique_ptr<WPObject> made(dynamic_cast<WPObject*>(cls->somNew()));
  auto* fsObject = dynamic_cast<WPFileSystem*>(made.get());
  if (!fsObject) return Fail(PMERR_INVALID_CLASS);
  made->SetHandle(handle);
  fsObject->SetPath(path);
  made->SetContainerHandle(ParentHandle(path));
  made->HoldSaves(true);
  made->wpInitData();
  std::string name = where.IsRoot() ? path.substr(0, 2) : where.Name();
  made->WPObject::wpSetTitle(title.empty() ? name.c_str() : std::string(title).c_str());
  made->wpSetup(std::string(setup).c_str());
  made->HoldSaves(false);
  if (!made->wpSaveImmediate()) return Fail(PMERR_INVALID_OBJECT);
  WPObject* object = made.get();
  if (auto it = table.awake.find(handle); it != table.awake.end()) table.gone.push_back(std::move(it->second));
  table.awake[handle] = std::move(made);
  return object;
}

static WPObject* CreateFileSystemObject(M_WPObject* cls, std::string_view title, std::string_view setup,
                                        WPFolder* folder) {
  if (Descends(cls, "WPRootFolder")) return Fail(PMERR_INVALID_CLASS);
  bool directory = Descends(cls, "WPFolder");
  // Another process may take the same name between the choice and the make.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string path = FreePathForTitle(title, folder->Path(), "");
    if (path.empty()) return Fail(PMERR_INVALID_PARAMETER);
    APIRET rc;
    if (directory) {
      rc = DosCreateDir(path);
    } else {
      HFILE file = 0;
      ULONG action = 0;
      rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                   OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE);
      if (rc == NO_ERROR) DosClose(file);
    }
    if (rc == ERROR_ACCESS_DENIED || rc == ERROR_FILE_EXISTS) continue;
    if (rc != NO_ERROR) return Fail(PMERR_INVALID_PARAMETER);
    WPObject* object = AdoptPath(cls, path, title, setup);
    if (!object) {
      directory ? DosDeleteDir(path) : DosDelete(path);
      ForgetPath(path);
      return nullptr;
    }
    folder->wpAddToContent(object);
    return object;
  }
  return Fail(PMERR_INVALID_PARAMETER);
}

// The handle and the first record are written under one hold of the store
// lock, with the folder's list, so concurrent creators never share a handle.
static WPObject* CreateAbstractObject(Table& table, M_WPObject* cls, std::string_view title, std::string_view setup,
                                      WPFolder* folder) {
  std::unique_ptr<WPObject> made(dynamic_cast<WPObject*>(cls->somNew()));
  if (!dynamic_cast<WPAbstract*>(made.get())) return Fail(PMERR_INVALID_CLASS);
  made->SetContainerHandle(folder->wpQueryHandle());
  made->HoldSaves(true);
  made->wpInitData();
  made->wpSetTitle(std::string(title).c_str());
  made->wpSetup(std::string(setup).c_str());
  made->HoldSaves(false);
  {
    StoreLock lock;
    if (lock.Take() != NO_ERROR) return Fail(PMERR_INI_WRITE_FAIL);
    HOBJECT handle = 0;
    if (AllocateAbstractHandle(handle) != NO_ERROR) return Fail(PMERR_IDX_FULL);
    made->SetHandle(handle);
    if (!made->wpSaveImmediate()) return Fail(PMERR_INI_WRITE_FAIL);
    std::vector<HOBJECT> content = ReadFolderContent(folder->wpQueryHandle());
    content.push_back(handle);
    if (WriteFolderContent(folder->wpQueryHandle(), content) != NO_ERROR) {
      DeleteAbstractRecord(handle);
      return Fail(PMERR_INI_WRITE_FAIL);
    }
  }
  HOBJECT handle = made->wpQueryHandle();
  if (PSZ objectId = made->wpQueryObjectID(); objectId && !ObjectOfId(objectId)) WriteObjectId(objectId, handle);
  WPObject* object = made.get();
  table.awake[handle] = std::move(made);
  folder->wpAddToContent(object);
  return object;
}

WPObject* CreateObject(M_WPObject* cls, std::string_view title, std::string_view setup, WPFolder* folder) {
  if (!cls || !folder) return Fail(PMERR_INVALID_PARAMETER);
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  CheckRunningPair(table);
  if (Descends(cls, "WPFileSystem")) return CreateFileSystemObject(cls, title, setup, folder);
  return CreateAbstractObject(table, cls, title, setup, folder);
}

void ForgetObject(WPObject* object) {
  if (!object) return;
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  HOBJECT container = object->ContainerHandle();
  if (auto it = table.awake.find(container); it != table.awake.end())
    if (auto* folder = dynamic_cast<WPFolder*>(it->second.get())) folder->wpDeleteFromContent(object);
  auto it = table.awake.find(object->wpQueryHandle());
  if (it != table.awake.end() && it->second.get() == object) Forget(table, object->wpQueryHandle());
}

void DropObjectCache() {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  DropAll(table);
}

}  // namespace os2::wps
