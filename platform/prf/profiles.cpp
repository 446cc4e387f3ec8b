// The calls of prf.h (whose header lists the choices made where OS/2
// leaves room) on top of the shared profiles of profile_store.h.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <cstring>
#include <map>
#include <unordered_set>

#include "dos/os2err.h"
#include "dos/state.h"
#include "profile_internal.h"
#include "profile_store.h"
#include "shell_hook.h"
#include "write_behind.h"

using os2::pm::SetLastError;
using os2::prf::IniValue;
using os2::prf::ProfileChange;
using os2::prf::SharedProfile;

namespace {

struct Target {
  std::shared_ptr<SharedProfile> profile;
  bool writeThrough = false;  // the running profiles
};

// The profiles one handle names: at most two (the user and the system
// profile), kept inline, so that a query or a write allocates nothing to
// find them.
class Targets {
 public:
  void clear() { *this = Targets(); }
  void push_back(Target target) { items_[count_++] = std::move(target); }
  Target* begin() { return items_.data(); }
  Target* end() { return items_.data() + count_; }
  Target& front() { return items_.front(); }
  std::size_t size() const { return count_; }

 private:
  std::array<Target, 2> items_;
  std::size_t count_ = 0;
};

struct RunningSlot {
  std::shared_ptr<const os2::dos::SystemState> state;  // the state it was found for
  std::shared_ptr<SharedProfile> profile;
};

struct HandleTable {
  std::mutex mutex;
  std::map<HINI, std::shared_ptr<SharedProfile>> opened;
  HINI next = 1;
  RunningSlot running[2];  // user, system
  os2::prf::ShellRestartHook shellRestart = nullptr;

  ~HandleTable() { FlushAtExit(); }
  void FlushAtExit() {
    os2::prf::FlushDeferredWriters();
    for (auto& [handle, profile] : opened) {
      std::lock_guard lock(profile->Mutex());
      profile->WriteBack();
    }
  }
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

BOOL Fail(ERRORID error) {
  SetLastError(error);
  return FALSE;
}

BOOL Missing() {
  SetLastError(PMERR_NOT_IN_IDX, SEVERITY_WARNING);
  return FALSE;
}

// The running user (or system) profile of this process's prefix.
ERRORID RunningProfile(bool user, std::shared_ptr<SharedProfile>& out) {
  auto state = os2::dos::SharedSystemState();
  const std::string& path = user ? state->userProfile : state->systemProfile;
  if (path.empty()) return PMERR_INVALID_INI_FILE_HANDLE;
  HandleTable& table = Handles();
  {
    std::lock_guard lock(table.mutex);
    RunningSlot& slot = table.running[user ? 0 : 1];
    if (slot.profile && slot.state == state) {  // neither the pair nor the prefix changed
      out = slot.profile;
      return PMERR_OK;
    }
  }
  if (ERRORID error = os2::prf::ProfileForPath(path, out)) return error;
  std::lock_guard lock(table.mutex);
  table.running[user ? 0 : 1] = RunningSlot{std::move(state), out};
  return PMERR_OK;
}

// The profiles a handle names, in search order.
ERRORID TargetsOf(HINI hini, Targets& targets) {
  targets.clear();
  if (hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE || hini == HINI_PROFILE) {
    for (bool user : {true, false}) {
      if (hini == HINI_USERPROFILE && !user) continue;
      if (hini == HINI_SYSTEMPROFILE && user) continue;
      Target target{nullptr, true};
      if (ERRORID error = RunningProfile(user, target.profile)) return error;
      targets.push_back(std::move(target));
    }
    return PMERR_OK;
  }
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  auto it = table.opened.find(hini);
  if (it == table.opened.end()) return PMERR_INVALID_INI_FILE_HANDLE;
  targets.push_back(Target{it->second, false});
  return PMERR_OK;
}

// Appends the names of `list` (zero-separated, ending in an empty name)
// that `merged` does not hold yet.
std::vector<std::string_view> SplitNameList(std::string_view list) {
  std::vector<std::string_view> names;
  while (!list.empty() && list.front() != '\0') {
    std::string_view name = list.substr(0, list.find('\0'));
    names.push_back(name);
    list.remove_prefix(std::min(list.size(), name.size() + 1));
  }
  return names;
}

void MergeNameList(std::string& merged, const std::string& list) {
  if (merged.empty()) {
    merged = list;
    return;
  }
  std::vector<std::string_view> present = SplitNameList(merged);
  std::unordered_set<std::string_view> seen(present.begin(), present.end());
  std::string added;
  for (std::string_view name : SplitNameList(list))
    if (!seen.count(name)) added.append(name).push_back('\0');
  merged.insert(merged.size() - 1, added);  // before the empty name at the end
}

// One query: a value, or a name list when app or key is null, handed to
// `use` (a value straight from the profile, under its lock, so it is not
// copied on the way). PMERR_OK, PMERR_NOT_IN_IDX or the reason the profile
// could not be read.
template <typename Use>
ERRORID Query(HINI hini, PCSZ app, PCSZ key, Use&& use) {
  os2::prf::ApplyDeferredWriters(app);
  Targets targets;
  if (ERRORID error = TargetsOf(hini, targets)) return error;
  std::string list;
  bool found = false;
  for (Target& target : targets) {
    std::lock_guard lock(target.profile->Mutex());
    ERRORID error = target.writeThrough ? target.profile->Refresh() : target.profile->EnsureLoaded();
    if (error) return error;
    const os2::prf::IniFile& contents = target.profile->Contents();
    if (!app) {
      if (!contents.Empty()) MergeNameList(list, contents.ApplicationList());
      found = true;
      continue;
    }
    if (!key) {
      std::string keys = contents.KeyList(app);
      if (keys.empty()) continue;
      MergeNameList(list, keys);
      found = true;
      continue;
    }
    if (const IniValue* value = contents.FindValue(app, key)) {
      use(std::string_view(reinterpret_cast<const char*>(value->data()), value->size()));
      return PMERR_OK;
    }
  }
  if (!found) return PMERR_NOT_IN_IDX;
  use(std::string_view(list));
  return PMERR_OK;
}

ERRORID QueryCopy(HINI hini, PCSZ app, PCSZ key, std::string& out) {
  out.clear();
  return Query(hini, app, key, [&out](std::string_view data) { out.assign(data); });
}

BOOL Write(HINI hini, ProfileChange change) {
  if (change.app.size() > os2::prf::kMaxIniName || change.key.size() > os2::prf::kMaxIniName ||
      change.value.size() > os2::prf::kMaxIniValue)
    return Fail(PMERR_INVALID_PARM);
  Targets targets;
  if (ERRORID error = TargetsOf(hini, targets)) return Fail(error);
  Target& target = targets.front();  // handle 0 writes to the user profile
  // What this write makes durable may name changes still held back.
  if (target.writeThrough) os2::prf::FlushDeferredWriters();
  std::lock_guard lock(target.profile->Mutex());
  if (ERRORID error = target.profile->Apply(std::move(change), target.writeThrough)) return Fail(error);
  return TRUE;
}

// Copies a name of the running pair for PrfQueryProfile.
bool CopyName(const std::string& name, ULONG& length, PSZ buffer) {
  ULONG needed = static_cast<ULONG>(name.size() + 1);
  if (!buffer || length == 0) {
    length = needed;
    return false;
  }
  ULONG copied = std::min(length - 1, static_cast<ULONG>(name.size()));
  std::memcpy(buffer, name.data(), copied);
  buffer[copied] = '\0';
  bool whole = copied == name.size();
  length = copied + 1;
  return whole;
}

// Whether a path names an existing file that reads as a profile; its full
// OS/2 name in `full`.
ERRORID CheckProfileFile(PCSZ path, std::string& full) {
  if (!path || !*path) return PMERR_INVALID_PARM;
  std::shared_ptr<SharedProfile> profile;
  if (ERRORID error = os2::prf::ProfileForPath(path, profile)) return error;
  struct stat info {};
  if (::stat(profile->Host().c_str(), &info) != 0) return PMERR_OPENING_INI_FILE;
  std::lock_guard lock(profile->Mutex());
  if (ERRORID error = profile->Refresh()) return error;
  full = profile->Os2Path();
  return PMERR_OK;
}

}  // namespace

namespace os2::prf {

void SetShellRestartHook(ShellRestartHook hook) {
  std::lock_guard lock(Handles().mutex);
  Handles().shellRestart = hook;
}

BOOL PrfFlushProfile(HINI hini) {
  Targets targets;
  if (ERRORID error = TargetsOf(hini, targets)) return Fail(error);
  FlushDeferredWriters();
  for (Target& target : targets) {
    std::lock_guard lock(target.profile->Mutex());
    if (ERRORID error = target.profile->WriteBack()) return Fail(error);
  }
  return TRUE;
}

std::uint64_t PrfProfileGeneration(HINI hini) {
  Targets targets;
  if (TargetsOf(hini, targets) != PMERR_OK || targets.size() != 1) return 0;
  Target& target = targets.front();
  std::lock_guard lock(target.profile->Mutex());
  ERRORID error = target.writeThrough ? target.profile->Refresh() : target.profile->EnsureLoaded();
  return error ? 0 : target.profile->Generation();
}

// A check of the one profile behind an opened handle, under its lock.
template <typename Check>
BOOL CheckOpened(HINI hini, Check&& check) {
  Targets targets;
  if (ERRORID error = TargetsOf(hini, targets)) return Fail(error);
  std::lock_guard lock(targets.front().profile->Mutex());
  if (ERRORID error = check(*targets.front().profile)) return Fail(error);
  return TRUE;
}

BOOL PrfCheckWritable(HINI hini) {
  return CheckOpened(hini, [](SharedProfile& profile) { return profile.CheckWritable(); });
}

BOOL PrfCheckRoom(HINI hini, ULONG moreBytes) {
  return CheckOpened(hini, [moreBytes](SharedProfile& profile) { return profile.CheckRoom(moreBytes); });
}

void FlushAllProfiles() {
  FlushDeferredWriters();
  std::vector<std::shared_ptr<SharedProfile>> profiles;
  {
    std::lock_guard lock(Handles().mutex);
    for (auto& [handle, profile] : Handles().opened) profiles.push_back(profile);
  }
  for (auto& profile : profiles) {
    std::lock_guard lock(profile->Mutex());
    profile->WriteBack();
  }
}

}  // namespace os2::prf

HINI PrfOpenProfile(HAB, PCSZ fileName) {
  if (!fileName || !*fileName) return Fail(PMERR_INVALID_PARM);
  std::shared_ptr<SharedProfile> profile;
  if (ERRORID error = os2::prf::ProfileForPath(fileName, profile)) return Fail(error);
  HandleTable& table = Handles();
  bool held = false;
  {
    std::lock_guard lock(table.mutex);
    for (auto& [handle, other] : table.opened) held = held || other == profile;
    for (const RunningSlot& slot : table.running) held = held || slot.profile == profile;
  }
  {
    // A profile in use keeps what it holds (an open handle sees it as it
    // left it); one kept from an earlier open is checked against the file.
    std::lock_guard lock(profile->Mutex());
    if (ERRORID error = held ? profile->EnsureLoaded() : profile->Reopen()) return Fail(error);
  }
  std::lock_guard lock(table.mutex);
  HINI handle = table.next++;
  while (handle == HINI_PROFILE || handle == HINI_USERPROFILE || handle == HINI_SYSTEMPROFILE ||
         table.opened.count(handle))
    handle = table.next++;
  table.opened.emplace(handle, std::move(profile));
  return handle;
}

BOOL PrfCloseProfile(HINI hini) {
  HandleTable& table = Handles();
  std::shared_ptr<SharedProfile> profile;
  bool lastHandle = true;
  {
    std::lock_guard lock(table.mutex);
    auto it = table.opened.find(hini);
    if (it == table.opened.end()) return Fail(PMERR_INVALID_INI_FILE_HANDLE);
    profile = std::move(it->second);
    table.opened.erase(it);
    for (auto& [handle, other] : table.opened) lastHandle = lastHandle && other != profile;
  }
  if (!lastHandle) return TRUE;
  os2::prf::FlushDeferredWriters();
  ERRORID error;
  {
    std::lock_guard lock(profile->Mutex());
    error = profile->WriteBack();
    // No handle is left to write them later: the changes that did not
    // reach the disk are taken back, as a failed write-through is, rather
    // than going out unseen with some later write to the same file.
    if (error) profile->DropPending();
  }
  // Only a profile whose changes all reached the disk stays parsed.
  os2::prf::KeepParsed(std::move(profile), error == PMERR_OK);
  if (error) return Fail(error);
  return TRUE;
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, ULONG* size) {
  if (!size) return Fail(PMERR_INVALID_PARM);
  ULONG found = 0;
  ERRORID error = Query(hini, app, key, [&found](std::string_view data) { found = static_cast<ULONG>(data.size()); });
  if (error == PMERR_NOT_IN_IDX) return Missing();
  if (error) return Fail(error);
  *size = found;
  return TRUE;
}

BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, void* buffer, ULONG* length) {
  if (!length || (!buffer && *length)) return Fail(PMERR_INVALID_PARM);
  ULONG copied = 0;
  bool whole = true;
  ERRORID error = Query(hini, app, key, [&](std::string_view data) {
    copied = std::min(*length, static_cast<ULONG>(data.size()));
    if (copied) std::memcpy(buffer, data.data(), copied);
    whole = copied == data.size();
  });
  if (error == PMERR_NOT_IN_IDX) return Missing();
  if (error) return Fail(error);
  *length = copied;
  if (!whole) return Fail(PMERR_BUFFER_TOO_SMALL);
  return TRUE;
}

ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultText, void* buffer,
                            ULONG bufferLength) {
  if (!buffer || bufferLength == 0) {
    SetLastError(PMERR_INVALID_PARM);
    return 0;
  }
  std::string data;
  ERRORID error = QueryCopy(hini, app, key, data);
  bool isList = !app || !key;
  if (error && error != PMERR_NOT_IN_IDX) SetLastError(error);
  if (error) {
    if (!defaultText) return 0;
    data = defaultText;
    isList = false;
  }
  // A value ends at its first zero byte; a name list is copied whole.
  if (!isList) data = data.substr(0, data.find('\0'));
  auto* out = static_cast<char*>(buffer);
  ULONG room = isList ? bufferLength : bufferLength - 1;
  ULONG copied = std::min(room, static_cast<ULONG>(data.size()));
  std::memcpy(out, data.data(), copied);
  if (isList) return copied;
  out[copied] = '\0';
  return copied + 1;
}

LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue) {
  if (!app || !key) return defaultValue;
  std::string data;
  if (QueryCopy(hini, app, key, data) != PMERR_OK) return defaultValue;
  // Like atol: leading blanks, a sign, then decimal digits as far as they go.
  std::string_view text(data.data(), std::min(data.size(), data.find('\0')));
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  constexpr long long kLongLimit = 1LL << 32;  // beyond any LONG, so clamping decides
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<long long>(value * 10 + (c - '0'), kLongLimit);
  }
  if (negative) value = -value;
  return static_cast<LONG>(std::clamp<long long>(value, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG length) {
  if (!app) return Fail(PMERR_INVALID_PARM);
  ProfileChange change;
  change.app = app;
  if (!key) {
    change.kind = ProfileChange::Kind::DeleteApplication;
  } else if (!data) {
    change.kind = ProfileChange::Kind::DeleteKey;
    change.key = key;
  } else {
    if (length > os2::prf::kMaxIniValue) return Fail(PMERR_INVALID_PARM);
    change.key = key;
    const auto* bytes = static_cast<const std::byte*>(data);
    change.value.assign(bytes, bytes + length);
  }
  return Write(hini, std::move(change));
}

BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text) {
  if (!text) return PrfWriteProfileData(hini, app, key, nullptr, 0);
  return PrfWriteProfileData(hini, app, key, text, static_cast<ULONG>(std::strlen(text) + 1));
}

BOOL PrfQueryProfile(HAB, PRFPROFILE* profiles) {
  if (!profiles) return Fail(PMERR_INVALID_PARM);
  os2::dos::SystemState state = os2::dos::CurrentSystemState();
  if (state.userProfile.empty() || state.systemProfile.empty()) return Fail(PMERR_OPENING_INI_FILE);
  if (profiles->cchUserName == 0 && profiles->cchSysName == 0) {
    profiles->cchUserName = static_cast<ULONG>(state.userProfile.size() + 1);
    profiles->cchSysName = static_cast<ULONG>(state.systemProfile.size() + 1);
    return TRUE;
  }
  bool wholeUser = CopyName(state.userProfile, profiles->cchUserName, profiles->pszUserName);
  bool wholeSystem = CopyName(state.systemProfile, profiles->cchSysName, profiles->pszSysName);
  if (!wholeUser || !wholeSystem) return Fail(PMERR_BUFFER_TOO_SMALL);
  return TRUE;
}

BOOL PrfReset(HAB, const PRFPROFILE* profiles) {
  if (!profiles) return Fail(PMERR_INVALID_PARM);
  std::string user, system;
  if (ERRORID error = CheckProfileFile(profiles->pszUserName, user)) return Fail(error);
  if (ERRORID error = CheckProfileFile(profiles->pszSysName, system)) return Fail(error);
  // Changes still waiting on the old pair belong to it.
  os2::prf::FlushDeferredWriters();
  for (HINI running : {HINI_USERPROFILE, HINI_SYSTEMPROFILE}) {
    Targets targets;
    if (TargetsOf(running, targets) != PMERR_OK) continue;
    std::lock_guard lock(targets.front().profile->Mutex());
    targets.front().profile->WriteBack();
  }
  os2::dos::SystemState state = os2::dos::CurrentSystemState();
  state.userProfile = user;
  state.systemProfile = system;
  if (os2::dos::UpdateSystemState(state) != NO_ERROR) return Fail(PMERR_INI_WRITE_FAIL);
  os2::prf::ShellRestartHook hook;
  {
    std::lock_guard lock(Handles().mutex);
    hook = Handles().shellRestart;
  }
  return hook ? hook() : TRUE;
}
