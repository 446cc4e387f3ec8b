// Dynamic link modules. A module is a host shared object on an emulated
// drive; HMODULE is an index into this process's table of loaded modules,
// and loading a file again counts one more use of the same entry. A loaded
// module is in use: its file stays open deny-write until the last
// DosFreeModule, so writing or copying over it fails with 32 meanwhile.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "dos.h"
#include "host_files.h"
#include "paths.h"
#include "state.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

struct LoadedModule {
  std::string os2Path;
  fs::path host;  // canonical, to know the same file under another name
  void* handle = nullptr;
  ULONG uses = 0;
  UniqueFd inUse;  // deny-write while loaded
};

// Freed slots are not reused, so a stale HMODULE never reaches another module.
struct ModuleTable {
  std::mutex mutex;
  std::vector<LoadedModule> modules;

  LoadedModule* Find(HMODULE module) {
    if (module == 0 || module > modules.size()) return nullptr;
    LoadedModule& entry = modules[module - 1];
    return entry.handle ? &entry : nullptr;
  }
};

ModuleTable& Table() {
  static ModuleTable table;
  return table;
}

void CopyBounded(char* out, ULONG capacity, std::string_view text) {
  if (!out || capacity == 0) return;
  size_t length = std::min<size_t>(text.size(), capacity - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

bool IsPathForm(std::string_view name) {
  return (name.size() >= 2 && name[1] == ':') || name.find_first_of("\\/") != std::string_view::npos;
}

std::string WithDllExtension(std::string_view name) {
  std::string file(name);
  if (file.find('.') == std::string::npos) file += ".DLL";
  return file;
}

// The file opened deny-write; none when a writer has it open already (the
// load goes on, as the loader does not write).
UniqueFd HoldInUse(const fs::path& host) {
  UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.Valid() && TakeShareLocks(fd.Get(), ShareMode{.read = true, .denyWrite = true}) != NO_ERROR) fd.Reset();
  return fd;
}

bool IsExistingFile(const std::string& os2Path, ResolvedPath& found) {
  return ResolvePath(os2Path, found) == NO_ERROR && found.exists && !found.isDirectory;
}

// A path is taken as given; a bare name is looked for along the LIBPATH.
APIRET FindModuleFile(std::string_view moduleName, ResolvedPath& found) {
  if (moduleName.empty()) return ERROR_FILE_NOT_FOUND;
  if (IsPathForm(moduleName)) {
    if (APIRET rc = ResolvePath(moduleName, found)) return rc;
    return found.exists && !found.isDirectory ? NO_ERROR : ERROR_FILE_NOT_FOUND;
  }
  const std::string file = WithDllExtension(moduleName);
  for (const auto& dir : SplitPathList(CurrentSystemState().libpath)) {
    if (IsExistingFile(JoinPath(dir, file), found)) return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}

// Whether `symbol` lies in the module itself: dlsym also finds what the
// module's own dependencies (the C library...) define, which OS/2 would not
// count among the module's entry points.
bool DefinedByModule(void* handle, void* symbol) {
  link_map* moduleMap = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &moduleMap) != 0 || !moduleMap) return false;
  Dl_info info {};
  link_map* symbolMap = nullptr;
  if (!::dladdr1(symbol, &info, reinterpret_cast<void**>(&symbolMap), RTLD_DL_LINKMAP) || !symbolMap)
    return false;
  return symbolMap == moduleMap;
}

}  // namespace

APIRET DosLoadModule(char* failureName, ULONG failureLength, std::string_view moduleName, HMODULE* module) {
  if (!module) return ERROR_INVALID_PARAMETER;
  ResolvedPath file;
  if (APIRET rc = FindModuleFile(moduleName, file)) {
    CopyBounded(failureName, failureLength, moduleName);
    return rc;
  }
  std::error_code ec;
  fs::path host = fs::canonical(file.host, ec);
  if (ec) host = file.host;

  ModuleTable& table = Table();
  std::lock_guard lock(table.mutex);
  for (size_t i = 0; i < table.modules.size(); ++i) {
    LoadedModule& entry = table.modules[i];
    if (!entry.handle || entry.host != host) continue;
    ++entry.uses;
    *module = static_cast<HMODULE>(i + 1);
    return NO_ERROR;
  }
  void* handle = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    CopyBounded(failureName, failureLength, reason ? reason : file.Os2Path().c_str());
    return ERROR_BAD_EXE_FORMAT;
  }
  table.modules.push_back(LoadedModule{file.Os2Path(), host, handle, 1, HoldInUse(host)});
  *module = static_cast<HMODULE>(table.modules.size());
  return NO_ERROR;
}

// The module name is the file name without its extension ("WDOBJCLS").
static std::string ModuleNameOf(std::string_view os2Path) {
  size_t slash = os2Path.find_last_of("\\/:");
  std::string_view file = slash == std::string_view::npos ? os2Path : os2Path.substr(slash + 1);
  return UpperName(file.substr(0, file.find('.')));
}

APIRET DosQueryModuleHandle(std::string_view moduleName, HMODULE* module) {
  if (!module) return ERROR_INVALID_PARAMETER;
  *module = 0;
  fs::path host;
  if (IsPathForm(moduleName)) {
    ResolvedPath file;
    if (ResolvePath(moduleName, file) != NO_ERROR || !file.exists) return ERROR_MOD_NOT_FOUND;
    std::error_code ec;
    host = fs::canonical(file.host, ec);
    if (ec) host = file.host;
  }
  const std::string wanted = ModuleNameOf(moduleName);
  ModuleTable& table = Table();
  std::lock_guard lock(table.mutex);
  for (size_t i = 0; i < table.modules.size(); ++i) {
    const LoadedModule& entry = table.modules[i];
    if (!entry.handle) continue;
    if (host.empty() ? ModuleNameOf(entry.os2Path) != wanted : entry.host != host) continue;
    *module = static_cast<HMODULE>(i + 1);
    return NO_ERROR;
  }
  return ERROR_MOD_NOT_FOUND;
}

APIRET DosFreeModule(HMODULE module) {
  ModuleTable& table = Table();
  std::lock_guard lock(table.mutex);
  LoadedModule* entry = table.Find(module);
  if (!entry) return ERROR_INVALID_HANDLE;
  if (--entry->uses > 0) return NO_ERROR;
  ::dlclose(entry->handle);
  entry->handle = nullptr;
  entry->inUse.Reset();
  return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE module, ULONG length, char* buffer) {
  ModuleTable& table = Table();
  std::lock_guard lock(table.mutex);
  LoadedModule* entry = table.Find(module);
  if (!entry) return ERROR_INVALID_HANDLE;
  if (!buffer || length < entry->os2Path.size() + 1) return ERROR_BAD_LENGTH;
  std::memcpy(buffer, entry->os2Path.c_str(), entry->os2Path.size() + 1);
  return NO_ERROR;
}

APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, std::string_view procName, void** address) {
  if (!address) return ERROR_INVALID_PARAMETER;
  ModuleTable& table = Table();
  std::lock_guard lock(table.mutex);
  LoadedModule* entry = table.Find(module);
  if (!entry) return ERROR_INVALID_HANDLE;
  // Shared objects export names only; an ordinal finds nothing.
  if (procName.empty()) return ERROR_PROC_NOT_FOUND;
  void* symbol = ::dlsym(entry->handle, std::string(procName).c_str());
  if (!symbol || !DefinedByModule(entry->handle, symbol)) return ERROR_PROC_NOT_FOUND;
  *address = symbol;
  return NO_ERROR;
}
