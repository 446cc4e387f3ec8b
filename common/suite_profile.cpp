#include "common/suite_profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_buffer.h"
#include "dos/dos.h"

namespace common {

namespace {
struct SuiteProfileState {
  HINI handle = 0;
  bool open = false;
};
SuiteProfileState& State() {
  static SuiteProfileState state;
  return state;
}
}  // namespace

static constexpr char kIniFileKey[] = "INIFile";


// The INIFile entry, read into a zeroed block of the larger of its size and
// the caller's buffer, one byte more so that it always ends in a zero.
static std::string RecordedSuitePath(ULONG bufferSize) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(HINI_USERPROFILE, kSuiteApplication, kIniFileKey, &size) || size == 0) return {};
  std::vector<char> block(std::max(size, bufferSize) + 1, '\0');
  ULONG length = size;
  if (!PrfQueryProfileData(HINI_USERPROFILE, kSuiteApplication, kIniFileKey, block.data(), &length)) return {};
  return std::string(block.data());
}

ULONG LocateSuiteProfile(ULONG bufferSize, char* buffer) {
  std::string path = RecordedSuitePath(bufferSize);
  bool fromEnvironment = false;
  if (path.empty()) {
    if (DosScanEnv("KSYPATH", &path) != NO_ERROR) path.clear();
    fromEnvironment = true;
  }
  if (path.empty()) return 0;
  if (buffer && bufferSize > 0) {
    CopyWithZero(path, bufferSize, buffer);
    if (fromEnvironment) RememberSuiteProfile(path.c_str());
  }
  return static_cast<ULONG>(path.size() + 1);
}

void RememberSuiteProfile(PCSZ path) {
  if (!path || !*path) return;
  PrfWriteProfileData(HINI_USERPROFILE, kSuiteApplication, kIniFileKey, path,
                      static_cast<ULONG>(std::strlen(path) + 1));
}

ERRORID OpenSuiteProfile() {
  ULONG length = LocateSuiteProfile(0, nullptr);
  if (length == 0) return 0;
  std::vector<char> path(length + 4, '\0');
  LocateSuiteProfile(length, path.data());
  HINI handle = PrfOpenProfile(0, path.data());
  if (handle == 0) {
    State() = {};
    // A failed open must never read as "no path": that would send the
    // access to the running profiles.
    ERRORID error = WinGetLastError(0);
    return error != 0 ? error : PMERR_OPENING_INI_FILE;
  }
  State().handle = handle;
  State().open = true;
  return 0;
}

void CloseSuiteProfile() {
  SuiteProfileState& state = State();
  if (state.open && state.handle != 0) PrfCloseProfile(state.handle);
  state = {};
}

// The handle an access works on: the suite profile, or 0 (both running
// profiles) while there is no path. False when the open failed.
static bool AccessHandle(HINI& handle) {
  if (!State().open || State().handle == 0) {
    if (OpenSuiteProfile() != 0) return false;
  }
  handle = State().open ? State().handle : HINI_PROFILE;
  return true;
}

static ULONG ReadString(HINI hini, PCSZ key, ULONG bufferSize, char* buffer) {
  ULONG size = 0;
  if (!key || !PrfQueryProfileSize(hini, kSuiteApplication, key, &size)) return 0;
  if (buffer && bufferSize > 0) PrfQueryProfileString(hini, kSuiteApplication, key, "", buffer, bufferSize);
  return size;
}

ULONG ReadSuiteString(PCSZ key, ULONG bufferSize, char* buffer) {
  HINI handle = 0;
  if (!AccessHandle(handle)) return 0;
  return ReadString(handle, key, bufferSize, buffer);
}

void WriteSuiteString(PCSZ key, PCSZ text) {
  if (!key || !text) return;
  HINI handle = 0;
  if (!AccessHandle(handle)) return;
  PrfWriteProfileString(handle, kSuiteApplication, key, text);
}

ULONG StationName(ULONG bufferSize, char* buffer) { return ReadSuiteString("StationName", bufferSize, buffer); }

static void WriteUserString(PCSZ key, PCSZ text) {
  if (!text || !*text) return;
  PrfWriteProfileString(HINI_USERPROFILE, kSuiteApplication, key, text);
}

ULONG ReadIconPath(ULONG bufferSize, char* buffer) {
  return ReadString(HINI_USERPROFILE, "IconPath", bufferSize, buffer);
}
void WriteIconPath(PCSZ text) { WriteUserString("IconPath", text); }
ULONG ReadSavePath(ULONG bufferSize, char* buffer) {
  return ReadString(HINI_USERPROFILE, "SavePath", bufferSize, buffer);
}
void WriteSavePath(PCSZ text) { WriteUserString("SavePath", text); }

}  // namespace common
