/*
 * Finds the settings profile, holds it open in one process-wide state, and reads and writes its
 * two applications through that state's handle. OpenSettingsProfile has to succeed first: until
 * then the value readers answer defaults or nothing, and the value writers return at once. The
 * lookup itself works on the running user profile and needs no open handle. Values pass through
 * small helpers for strings, blocks and numbers, which put the open check in one place. The
 * on-line list is reached by names first and entries second, which is how searching and pruning
 * walk it.
 */
#include "settings_profile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/text_buffer.h"
#include "dos/dos.h"
#include "dos/paths.h"
#include "workplace_settings.h"

namespace wddesk {

using common::CopyWithZero;

namespace {
// The name of a moved damaged file outlives CloseSettingsProfile, which resets the other two
// fields; the next OpenSettingsProfile clears it.
struct SettingsProfileState {
  HINI handle = 0;
  bool open = false;
  std::optional<std::string> damagedKeptAs;
};
// A local static is built on the first call, so the state does not depend on the order in which
// other globals are set up.
SettingsProfileState& State() {
  static SettingsProfileState state;
  return state;
}
}  // namespace

static constexpr char kIniFileKey[] = "INIFile";


// An entry read into a zeroed block one byte longer than it, so that a value
// without its zero byte still reads as a string.
static std::optional<std::vector<char>> ReadEntry(HINI hini, PCSZ app, PCSZ key) {
  // Callers see no difference between a missing entry, one that cannot be read and one too large
  // for memory: each gives no value.
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, app, key, &size)) return std::nullopt;
  std::vector<char> block;
  try {
    block.assign(size + 1, '\0');
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  ULONG length = size;
  if (size > 0 && !PrfQueryProfileData(hini, app, key, block.data(), &length)) return std::nullopt;
  // The block ends up one byte longer than what was read, so size() - 1 is the entry's length. An
  // empty entry gives a block of size 1.
  block.resize(std::min(length, size) + 1);
  return block;
}

// --- Location and lifetime ---------------------------------------------------------

static bool BuildSettingsPath(std::string_view directory, std::string& path) {
  // The directory must not be empty, because back() needs a character; the callers check this or
  // build a text that starts with a drive.
  path.assign(directory);
  if (path.back() != '\\') path += '\\';
  path += kSettingsFileName;
  // The strict comparison leaves room for the zero byte: 259 characters fit the buffer of 260, 260
  // do not.
  return path.size() < kSettingsPathSize;
}

// The text ends at the first zero byte. An empty entry therefore gives an empty path, which the
// lookup treats like a missing one.
static std::string RememberedSettingsPath() {
  auto entry = ReadEntry(HINI_USERPROFILE, kSettingsApplication, kIniFileKey);
  if (!entry) return {};
  return std::string(entry->data());
}

// A WDPINI directory that makes too long a path counts as not set, and the lookup goes on to the
// current directory.
static std::string SettingsPathFromEnvironment() {
  std::string directory;
  if (DosScanEnv("WDPINI", &directory) != NO_ERROR || directory.empty()) return {};
  std::string path;
  if (!BuildSettingsPath(directory, path)) return {};
  RememberSettingsProfile(path);
  return path;
}

static std::string SettingsPathInCurrentDirectory() {
  ULONG drive = 0;
  ULONG map = 0;
  // Drives are numbered from 1 for A, so drive 3 becomes 'A' + 3 - 1, which is C.
  if (DosQueryCurrentDisk(&drive, &map) != NO_ERROR || drive < 1 || drive > 26) return {};
  char current[kSettingsPathSize] = {};
  ULONG length = sizeof current;
  // Drive 0 asks for the current drive. The answer has neither drive letter nor leading backslash,
  // so both are put in front; in the root it is empty and the directory stays "C:\".
  if (DosQueryCurrentDir(0, current, &length) != NO_ERROR) return {};
  std::string directory(1, static_cast<char>('A' + drive - 1));
  directory += ":\\";
  directory += current;
  std::string path;
  if (!BuildSettingsPath(directory, path)) return {};
  RememberSettingsProfile(path);
  return path;
}

// Even a call that only asks for the length can write to the user profile, because the two
// fallbacks remember what they find. A result of 0 means that no source gave a path; one above
// bufferSize means the copy was cut.
ULONG LocateSettingsProfile(ULONG bufferSize, char* buffer) {
  std::string path = RememberedSettingsPath();
  if (path.empty()) path = SettingsPathFromEnvironment();
  if (path.empty()) path = SettingsPathInCurrentDirectory();
  if (path.empty()) return 0;
  CopyWithZero(path, bufferSize, buffer);
  return static_cast<ULONG>(path.size() + 1);
}

void RememberSettingsProfile(std::string_view path) {
  if (path.empty()) return;
  std::string text(path);
  PrfWriteProfileData(HINI_USERPROFILE, kSettingsApplication, kIniFileKey, text.c_str(),
                      static_cast<ULONG>(text.size() + 1));
}

// This changes what the next lookup finds. A profile that is already open stays in use until
// OpenSettingsProfile runs again.
APIRET SetSettingsDirectory(std::string_view directory) {
  if (directory.empty()) return NO_ERROR;
  std::string path;
  if (!BuildSettingsPath(directory, path)) return ERROR_FILENAME_EXCED_RANGE;
  RememberSettingsProfile(path);
  return NO_ERROR;
}

// "WENDARO.BAD", "WENDARO.BA1" ... "WENDARO.B99" beside the profile: the
// first that is not there.
static std::optional<std::string> FreeDamagedName(std::string_view profile) {
  const std::string base(profile.substr(0, profile.find_last_of('.')));
  for (int n = 0; n < 100; ++n) {
    // The extension stays at three characters throughout: 0 gives BAD, 7 gives BA7, 42 gives B42.
    const std::string extension = n == 0 ? "BAD" : n < 10 ? "BA" + std::to_string(n) : "B" + std::to_string(n);
    const std::string name = base + "." + extension;
    FILESTATUS3 status{};
    const APIRET rc = DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status);
    // Just the two "not found" codes mark a name as free. Another error, such as a drive that is
    // not ready, passes on to the next name as if this one were taken.
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return name;
  }
  return std::nullopt;
}

// A damaged settings profile is moved aside, never written over: it may
// still hold what its owner wants back.
static HINI OpenInPlaceOfDamaged(HAB hab, const char* path) {
  const std::optional<std::string> keptAs = FreeDamagedName(path);
  // The move comes before the open because the open creates a new file where none is left. If no
  // name is free or the move fails, the damaged file stays where it is and nothing is opened.
  if (!keptAs || DosMove(path, *keptAs) != NO_ERROR) return 0;
  // Noted before the open, so the new name can be told even when the fresh profile does not open.
  State().damagedKeptAs = keptAs;
  return PrfOpenProfile(hab, path);
}

void OpenSettingsProfile(HAB hab) {
  // Closing first keeps a repeated call from losing the earlier handle, and it means that each
  // early return below leaves the state as not open.
  CloseSettingsProfile();
  State().damagedKeptAs.reset();
  char path[kSettingsPathSize] = {};
  // A remembered path too long for the buffer would open another file.
  const ULONG length = LocateSettingsProfile(sizeof path, path);
  if (length == 0 || length > sizeof path) return;
  HINI handle = PrfOpenProfile(hab, path);
  // The low 16 bits of the last error hold the code and the high ones its severity, so the mask is
  // needed before comparing. Other errors leave the file untouched.
  if (handle == 0 && (WinGetLastError(hab) & 0xFFFF) == PMERR_INI_FILE_CORRUPT)
    handle = OpenInPlaceOfDamaged(hab, path);
  if (handle == 0) return;
  State().handle = handle;
  State().open = true;
}

std::optional<std::string> DamagedSettingsProfileKeptAs() { return State().damagedKeptAs; }

// Calling this with nothing open changes nothing, so it can run before an open and again at the
// end.
void CloseSettingsProfile() {
  SettingsProfileState& state = State();
  if (state.open) PrfCloseProfile(state.handle);
  state.handle = 0;
  state.open = false;
}

BOOL SettingsProfileIsOpen() { return State().open; }

HINI SettingsProfileHandle() { return State().open ? State().handle : 0; }

// --- Values of application "Wendaro" -----------------------------------------------------

static ULONG ReadString(PCSZ key, ULONG bufferSize, char* buffer) {
  // A closed profile has handle 0, which the profile API takes as the running profiles; the check
  // keeps reads away from them.
  if (!State().open) return 0;
  ULONG size = 0;
  // The size is asked first so that a missing key answers 0 and leaves the buffer as it was. The
  // result is the stored size, which can be larger than what was copied.
  if (!PrfQueryProfileSize(State().handle, kSettingsApplication, key, &size)) return 0;
  if (buffer && bufferSize > 0)
    PrfQueryProfileString(State().handle, kSettingsApplication, key, "", buffer, bufferSize);
  return size;
}

// A null text deletes the key; WriteLogFileSpec relies on this.
static void WriteString(PCSZ key, PCSZ text) {
  if (!State().open) return;
  PrfWriteProfileString(State().handle, kSettingsApplication, key, text);
}

static ULONG ReadBlock(PCSZ key, std::span<char> block) {
  if (!State().open) return 0;
  ULONG size = 0;
  if (!PrfQueryProfileSize(State().handle, kSettingsApplication, key, &size)) return 0;
  // A caller can ask with an empty block first, allocate the size returned and call again to fill
  // it.
  if (!block.empty()) {
    ULONG length = static_cast<ULONG>(block.size());
    PrfQueryProfileData(State().handle, kSettingsApplication, key, block.data(), &length);
  }
  return size;
}

static void WriteBlock(PCSZ key, std::span<const char> block) {
  if (!State().open) return;
  // An empty span can still carry a non-null pointer, so null is passed explicitly to have the key
  // deleted.
  const void* data = block.empty() ? nullptr : block.data();
  PrfWriteProfileData(State().handle, kSettingsApplication, key, data, static_cast<ULONG>(block.size()));
}

// A reader takes at most 4 bytes; an entry of size 0 counts as missing.
static ULONG ReadUlong(PCSZ key, ULONG defaultValue) {
  if (!State().open) return defaultValue;
  auto entry = ReadEntry(State().handle, kSettingsApplication, key);
  // ReadEntry adds one zero byte, so a size of 1 is an entry without data.
  if (!entry || entry->size() <= 1) return defaultValue;
  ULONG value = 0;
  // The value starts at 0, so a short entry fills just its first bytes: the single byte 3 reads as
  // 3 on a little-endian machine. Of six bytes the last two are ignored.
  std::memcpy(&value, entry->data(), std::min<size_t>(sizeof value, entry->size() - 1));
  return value;
}

static void WriteUlong(PCSZ key, ULONG value) {
  if (!State().open) return;
  PrfWriteProfileData(State().handle, kSettingsApplication, key, &value, sizeof value);
}

std::string DefaultArchiveLocation() {
  // The braces make a text of two characters; with parentheses the letter would be taken as a
  // repeat count.
  std::string location{os2::dos::BootDriveLetter(), ':'};
  return location + kDefaultArchiveDirectory;
}

void WriteArchiveLocation(std::string_view path) {
  if (path.empty()) return;
  WriteString("ImageBackupPath", std::string(path).c_str());
}

ULONG ReadArchiveLocation(ULONG bufferSize, char* buffer) {
  // An entry of size 0 counts as missing too. With no profile open the size is also 0, so the
  // default is still handed out and the write below does nothing.
  if (ULONG size = ReadString("ImageBackupPath", bufferSize, buffer)) return size;
  const std::string location = DefaultArchiveLocation();
  CopyWithZero(location, bufferSize, buffer);
  WriteArchiveLocation(location);
  return static_cast<ULONG>(location.size() + 1);
}

void WriteLogFileSpec(std::optional<std::string_view> path) {
  if (!path) {
    WriteString("LogFileSpec", nullptr);
    return;
  }
  if (path->empty()) return;
  WriteString("LogFileSpec", std::string(*path).c_str());
}

ULONG ReadLogFileSpec(ULONG bufferSize, char* buffer) { return ReadString("LogFileSpec", bufferSize, buffer); }

void WriteImageBackupFiles(std::span<const char> block) { WriteBlock("ImageBackupFiles", block); }
ULONG ReadImageBackupFiles(std::span<char> block) { return ReadBlock("ImageBackupFiles", block); }
void WriteCopyUserApplications(std::span<const char> block) { WriteBlock("CopyUserApplications", block); }
ULONG ReadCopyUserApplications(std::span<char> block) { return ReadBlock("CopyUserApplications", block); }
void WriteCopySystemApplications(std::span<const char> block) { WriteBlock("CopySystemApplications", block); }
ULONG ReadCopySystemApplications(std::span<char> block) { return ReadBlock("CopySystemApplications", block); }

// These pairs store and return the number as given. No range is checked here, so a caller that
// needs a limit has to apply it.
void WriteUpdateConfigSys(ULONG value) { WriteUlong("UpdateConfigSys", value); }
ULONG ReadUpdateConfigSys() { return ReadUlong("UpdateConfigSys", 1); }
void WriteReUseDefaultNames(ULONG value) { WriteUlong("ReUseDefaultNames", value); }
ULONG ReadReUseDefaultNames() { return ReadUlong("ReUseDefaultNames", 1); }
void WriteCleanupAfterRestore(ULONG value) { WriteUlong("CleanupAfterRestore", value); }
ULONG ReadCleanupAfterRestore() { return ReadUlong("CleanupAfterRestore", 0); }
void WriteRunPortabilityProcedure(ULONG value) { WriteUlong("RunPortabilityProcedure", value); }
ULONG ReadRunPortabilityProcedure() { return ReadUlong("RunPortabilityProcedure", 1); }
void WriteMaxGenerations(ULONG value) { WriteUlong("MaxGenerations", value); }
ULONG ReadMaxGenerations() { return ReadUlong("MaxGenerations", 9); }
void WriteMaxWorkplaces(ULONG value) { WriteUlong("MaxWorkplaces", value); }
ULONG ReadMaxWorkplaces() { return ReadUlong("MaxWorkplaces", kMaxWorkplaceSlots); }

// --- On-line workplaces --------------------------------------------------------------------

std::vector<std::string> OnlineWorkplaceNames() {
  if (!State().open) return {};
  // A null key asks for the names of the application's keys, as a zero-separated list, instead of
  // one value.
  auto list = ReadEntry(State().handle, kDesktopsApplication, nullptr);
  if (!list) return {};
  return SplitNameList(*list);
}

BOOL WriteOnlineWorkplace(std::string_view name, const OnlineWorkplace& paths) {
  if (!State().open || name.empty()) return FALSE;
  std::string value;
  // The order of the three paths is the entry's format; QueryOnlineWorkplace reads them back in
  // the same order.
  for (const std::string* path : {&paths.userProfile, &paths.systemProfile, &paths.desktopDirectory}) {
    value += *path;
    value += '\0';
  }
  // Built by count, because a literal of zero bytes would be appended as an empty text. Paths U, S
  // and D give 8 bytes: three letters, their three zero bytes and these two.
  value += std::string(2, '\0');
  return PrfWriteProfileData(State().handle, kDesktopsApplication, std::string(name).c_str(), value.data(),
                             static_cast<ULONG>(value.size()));
}

// "D:\WORK\DESK.OLD" gives "DESK", "C:\Desktop" gives "Desktop".
static std::string NameFromDirectory(std::string_view directory) {
  // The colon counts as a separator, so "D:DESK" gives "DESK". A directory ending in a backslash
  // gives an empty name, which WriteOnlineWorkplace then refuses.
  size_t slash = directory.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? directory : directory.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

BOOL WriteOnlineWorkplace(const WorkplaceSettings& settings, std::optional<std::string_view> name) {
  if (!settings.UserProfile() || !settings.SystemProfile() || !settings.DesktopDirectory()) return FALSE;
  OnlineWorkplace paths{*settings.UserProfile(), *settings.SystemProfile(), *settings.DesktopDirectory()};
  std::string key = name ? std::string(*name) : NameFromDirectory(paths.desktopDirectory);
  return WriteOnlineWorkplace(key, paths);
}

std::optional<OnlineWorkplace> QueryOnlineWorkplace(std::string_view name) {
  if (!State().open || name.empty()) return std::nullopt;
  auto entry = ReadEntry(State().handle, kDesktopsApplication, std::string(name).c_str());
  if (!entry) return std::nullopt;
  // Three strings; a short or damaged entry reads its missing ones as empty.
  OnlineWorkplace paths;
  std::string* fields[] = {&paths.userProfile, &paths.systemProfile, &paths.desktopDirectory};
  size_t at = 0;
  for (std::string* field : fields) {
    // ReadEntry's added zero byte keeps each string inside the block. An entry holding just "A" is
    // 2 bytes long; after the first field the position is 2 and the loop ends.
    if (at >= entry->size()) break;
    *field = std::string(entry->data() + at);
    at += field->size() + 1;
  }
  return paths;
}

BOOL ReadOnlineWorkplace(std::string_view name, PendingWorkplace& pending) {
  auto paths = QueryOnlineWorkplace(name);
  if (!paths) return FALSE;
  pending.userProfile = paths->userProfile;
  pending.systemProfile = paths->systemProfile;
  pending.desktopDirectory = paths->desktopDirectory;
  return TRUE;
}

static bool IsNotFound(std::string_view path) {
  FILESTATUS3 status{};
  APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND;
}

ULONG PruneOnlineWorkplaces() {
  ULONG deleted = 0;
  // The names are a list of their own, read before the loop, so deleting entries on the way does
  // not disturb the walk.
  for (const std::string& name : OnlineWorkplaceNames()) {
    auto paths = QueryOnlineWorkplace(name);
    if (!paths) continue;
    if (IsNotFound(paths->userProfile) || IsNotFound(paths->systemProfile) ||
        IsNotFound(paths->desktopDirectory)) {
      DeleteOnlineWorkplace(name);
      ++deleted;
    }
  }
  return deleted;
}

ULONG FindOnlineWorkplace(std::string_view userProfile, std::string_view systemProfile,
                          std::string_view desktopDirectory, std::string& name) {
  for (const std::string& key : OnlineWorkplaceNames()) {
    auto paths = QueryOnlineWorkplace(key);
    if (!paths) continue;
    if (!os2::dos::NamesEqual(paths->userProfile, userProfile) ||
        !os2::dos::NamesEqual(paths->systemProfile, systemProfile))
      continue;
    name = key;
    // The first entry with both profiles decides. A later one that also has the right desktop
    // directory is not looked for, so the answer can be 2 although an exact match follows.
    return os2::dos::NamesEqual(paths->desktopDirectory, desktopDirectory) ? 1 : 2;
  }
  return 0;
}

ULONG FindOnlineWorkplace(std::string_view userProfile, std::string_view systemProfile,
                          std::string_view desktopDirectory, std::span<char> name) {
  std::string found;
  const ULONG result = FindOnlineWorkplace(userProfile, systemProfile, desktopDirectory, found);
  // Without a match the caller's buffer is left as it was.
  if (result != 0) CopyWithZero(found, static_cast<ULONG>(name.size()), name.data());
  return result;
}

void DeleteOnlineWorkplace(std::string_view name) {
  if (!State().open || name.empty()) return;
  PrfWriteProfileData(State().handle, kDesktopsApplication, std::string(name).c_str(), nullptr, 0);
}

}  // namespace wddesk
