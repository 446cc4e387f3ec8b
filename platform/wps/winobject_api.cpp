#include "winobject_api.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/host_watch.h"
#include "handle_table.h"
#include "object_store.h"
#include "object_table.h"
#include "pm/pmbase.h"
#include "prf/prf.h"
#include "setup_string.h"
#include "wpfolder.h"

namespace wps = os2::wps;

namespace {

std::atomic<wps::QueryWindowPos> queryWindowPos{nullptr};
std::atomic<wps::SetWindowPos> setWindowPos{nullptr};

BOOL Failed(ERRORID error) {
  os2::pm::SetLastError(error);
  return FALSE;
}

bool ShellUp() {
  if (wps::ShellAvailable()) return true;
  os2::pm::SetLastError(PMERR_WPDSERVER_NOT_STARTED);
  return false;
}

WPFolder* LocationFolder(PCSZ location) {
  HOBJECT handle = location ? wps::ResolveLocation(location) : 0;
  auto* folder = handle ? dynamic_cast<WPFolder*>(wps::WakeObject(handle)) : nullptr;
  if (!folder) os2::pm::SetLastError(PMERR_OBJECT_NOT_FOUND);
  return folder;
}

bool IsBuiltin(std::string_view className) {
  for (const std::string& name : wps::BuiltinClassNames())
    if (name == className) return true;
  return false;
}

// The module must load and build the class (that is what WinCreateObject
// will need of it later).
bool ModuleHoldsClass(PCSZ className, PCSZ moduleName) {
  char failure[CCHMAXPATH] = {};
  HMODULE module = 0;
  if (DosLoadModule(failure, sizeof failure, moduleName, &module) != NO_ERROR) return false;
  void* address = nullptr;
  bool found = DosQueryProcAddr(module, 0, std::string(className) + "NewClass", &address) == NO_ERROR && address;
  DosFreeModule(module);
  return found;
}

// A "^" in a title given here is the shell's line break (object files and
// install entries write two-line titles that way).
std::string TitleWithLineBreaks(PCSZ title) {
  std::string text = title ? title : "";
  std::replace(text.begin(), text.end(), '^', '\n');
  return text;
}

}  // namespace

HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setupString, PCSZ location, ULONG flags) {
  if (!ShellUp()) return 0;
  if (!className || !location) return Failed(PMERR_INVALID_PARAMETER);
  if (flags > CO_UPDATEIFEXISTS) return Failed(PMERR_INVALID_FLAG);
  std::string setup = setupString ? setupString : "";
  std::optional<std::string> objectId = wps::FindSetupValue(setup, "OBJECTID");
  if (HOBJECT existing = objectId ? wps::ObjectOfId(*objectId) : 0) {
    WPObject* object = wps::WakeObject(existing);
    if (flags == CO_FAILIFEXISTS || !object) return Failed(PMERR_INVALID_OBJECT);
    if (flags == CO_UPDATEIFEXISTS) return object->wpSetup(setup.c_str()) ? existing : Failed(PMERR_INVALID_SETUP);
    if (!object->wpFree()) return Failed(PMERR_INVALID_OBJECT);
  }
  M_WPObject* cls = wps::FindShellClass(className);
  if (!cls) return 0;
  WPFolder* folder = LocationFolder(location);
  if (!folder) return 0;
  WPObject* object = cls->wpclsNew(TitleWithLineBreaks(title).c_str(), setup.c_str(), folder, FALSE);
  return object ? object->wpQueryHandle() : 0;
}

HOBJECT WinQueryObject(PCSZ objectIdOrPath) {
  os2::dos::HostWatchScope oneLook;  // the running pair and profiles checked once for the whole call
  if (!ShellUp()) return 0;
  if (!objectIdOrPath || !*objectIdOrPath) return Failed(PMERR_INVALID_PARAMETER);
  HOBJECT handle = wps::ResolveLocation(objectIdOrPath);
  if (!handle) os2::pm::SetLastError(PMERR_OBJECT_NOT_FOUND);
  return handle;
}

BOOL WinDestroyObject(HOBJECT handle) {
  if (!ShellUp()) return FALSE;
  WPObject* object = wps::WakeObject(handle);
  if (!object) return Failed(PMERR_OBJECT_NOT_FOUND);
  return object->wpFree() ? TRUE : Failed(PMERR_INVALID_OBJECT);
}

BOOL WinSetObjectData(HOBJECT handle, PCSZ setupString) {
  if (!ShellUp()) return FALSE;
  WPObject* object = wps::WakeObject(handle);
  if (!object) return Failed(PMERR_OBJECT_NOT_FOUND);
  return object->wpSetup(setupString ? setupString : "") ? TRUE : Failed(PMERR_INVALID_SETUP);
}

BOOL WinQueryObjectPath(HOBJECT handle, PSZ path, ULONG length) {
  if (!ShellUp()) return FALSE;
  auto* object = dynamic_cast<WPFileSystem*>(wps::WakeObject(handle));
  if (!object) return Failed(PMERR_OBJECT_NOT_FOUND);
  const std::string& full = object->Path();
  if (!path || length < full.size() + 1) return Failed(PMERR_BUFFER_TOO_SMALL);
  std::memcpy(path, full.c_str(), full.size() + 1);
  return TRUE;
}

// --- Classes --------------------------------------------------------------------------------

BOOL WinRegisterObjectClass(PCSZ className, PCSZ moduleName) {
  if (!ShellUp()) return FALSE;
  if (!className || !*className || !moduleName || !*moduleName) return Failed(PMERR_INVALID_PARAMETER);
  if (IsBuiltin(className)) return Failed(PMERR_INVALID_CLASS);
  if (!ModuleHoldsClass(className, moduleName)) return Failed(PMERR_INVALID_CLASS);
  wps::StoreLock lock;
  if (lock.Take() != NO_ERROR) return Failed(PMERR_INI_WRITE_FAIL);
  std::vector<wps::RegisteredClass> classes = wps::ReadClassTable();
  auto it = std::find_if(classes.begin(), classes.end(), [className](const auto& c) { return c.className == className; });
  if (it != classes.end())
    it->moduleName = moduleName;
  else
    classes.push_back({className, moduleName});
  return wps::WriteClassTable(classes) == NO_ERROR ? TRUE : Failed(PMERR_INI_WRITE_FAIL);
}

BOOL WinDeregisterObjectClass(PCSZ className) {
  if (!ShellUp()) return FALSE;
  if (!className) return Failed(PMERR_INVALID_PARAMETER);
  wps::StoreLock lock;
  if (lock.Take() != NO_ERROR) return Failed(PMERR_INI_WRITE_FAIL);
  std::vector<wps::RegisteredClass> classes = wps::ReadClassTable();
  auto it = std::find_if(classes.begin(), classes.end(), [className](const auto& c) { return c.className == className; });
  if (it == classes.end()) return Failed(PMERR_INVALID_CLASS);
  classes.erase(it);
  if (wps::WriteClassTable(classes) != NO_ERROR) return Failed(PMERR_INI_WRITE_FAIL);
  auto replacements = wps::ReadClassReplacements();
  auto uses = [className](const auto& pair) { return pair.first == className || pair.second == className; };
  if (std::any_of(replacements.begin(), replacements.end(), uses)) {
    replacements.erase(std::remove_if(replacements.begin(), replacements.end(), uses), replacements.end());
    wps::WriteClassReplacements(replacements);
  }
  if (SOMClassMgr* manager = somEnvironmentNew(); SOMClass* built = manager->somClassFromId(className))
    manager->somUnregisterClass(built);
  return TRUE;
}

BOOL WinReplaceObjectClass(PCSZ oldClassName, PCSZ newClassName, BOOL replace) {
  if (!ShellUp()) return FALSE;
  if (!oldClassName || !newClassName) return Failed(PMERR_INVALID_PARAMETER);
  wps::StoreLock lock;
  if (lock.Take() != NO_ERROR) return Failed(PMERR_INI_WRITE_FAIL);
  std::vector<std::pair<std::string, std::string>> replacements = wps::ReadClassReplacements();
  auto same = [&](const auto& pair) { return pair.first == oldClassName && pair.second == newClassName; };
  if (!replace) {
    auto end = std::remove_if(replacements.begin(), replacements.end(), same);
    if (end == replacements.end()) return Failed(PMERR_INVALID_CLASS);
    replacements.erase(end, replacements.end());
    return wps::WriteClassReplacements(replacements) == NO_ERROR ? TRUE : Failed(PMERR_INI_WRITE_FAIL);
  }
  SOMClassMgr* manager = somEnvironmentNew();
  SOMClass* oldClass = manager->somFindClass(oldClassName, 0, 0);
  SOMClass* newClass = manager->somFindClass(newClassName, 0, 0);
  if (!oldClass || !newClass || newClass == oldClass || !newClass->somDescendedFrom(oldClass))
    return Failed(PMERR_INVALID_CLASS);
  replacements.erase(std::remove_if(replacements.begin(), replacements.end(),
                                    [&](const auto& pair) { return pair.first == oldClassName; }),
                     replacements.end());
  replacements.emplace_back(oldClassName, newClassName);
  return wps::WriteClassReplacements(replacements) == NO_ERROR ? TRUE : Failed(PMERR_INI_WRITE_FAIL);
}

BOOL WinEnumObjectClasses(POBJCLASS buffer, ULONG* size) {
  if (!ShellUp()) return FALSE;
  if (!size) return Failed(PMERR_INVALID_PARAMETER);
  std::vector<wps::RegisteredClass> classes;
  for (const std::string& name : wps::BuiltinClassNames()) classes.push_back({name, "PMWP"});
  for (wps::RegisteredClass& registered : wps::ReadClassTable()) classes.push_back(std::move(registered));
  ULONG needed = static_cast<ULONG>(classes.size() * sizeof(OBJCLASS));
  for (const auto& c : classes) needed += static_cast<ULONG>(c.className.size() + c.moduleName.size() + 2);
  if (!buffer) {
    *size = needed;
    return TRUE;
  }
  if (*size < needed) {
    *size = needed;
    return Failed(PMERR_BUFFER_TOO_SMALL);
  }
  char* strings = reinterpret_cast<char*>(buffer + classes.size());
  auto place = [&strings](const std::string& text) {
    std::memcpy(strings, text.c_str(), text.size() + 1);
    char* at = strings;
    strings += text.size() + 1;
    return at;
  };
  for (std::size_t i = 0; i < classes.size(); ++i) {
    buffer[i].pNext = i + 1 < classes.size() ? &buffer[i + 1] : nullptr;
    buffer[i].pszClassName = place(classes[i].className);
    buffer[i].pszModName = place(classes[i].moduleName);
  }
  *size = needed;
  return TRUE;
}

// --- Window positions -------------------------------------------------------------------------

void os2::wps::SetWindowPositionAccess(QueryWindowPos query, SetWindowPos set) {
  queryWindowPos = query;
  setWindowPos = set;
}

BOOL WinStoreWindowPos(PCSZ app, PCSZ key, HWND window) {
  if (!app || !key || !window) return Failed(PMERR_INVALID_PARAMETER);
  wps::QueryWindowPos query = queryWindowPos.load();
  SWP position;
  if (!query || !query(window, &position)) return Failed(PMERR_INVALID_PARAMETER);
  return PrfWriteProfileData(HINI_USERPROFILE, app, key, &position, sizeof position);
}

BOOL WinRestoreWindowPos(PCSZ app, PCSZ key, HWND window) {
  if (!app || !key || !window) return Failed(PMERR_INVALID_PARAMETER);
  wps::SetWindowPos set = setWindowPos.load();
  SWP position;
  ULONG length = sizeof position;
  if (!set || !PrfQueryProfileData(HINI_USERPROFILE, app, key, &position, &length) || length != sizeof position)
    return Failed(PMERR_INVALID_PARAMETER);
  return set(window, &position);
}

ULONG WinQueryTaskSizePos(HAB, ULONG, SWP* position) {
  if (!position) return ERROR_INVALID_PARAMETER;
  *position = SWP{};
  position->fl = SWP_SIZE | SWP_MOVE;
  position->x = 32;
  position->y = 32;
  position->cx = 640;
  position->cy = 480;
  return NO_ERROR;
}
