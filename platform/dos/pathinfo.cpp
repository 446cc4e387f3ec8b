#include "pathinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "companion.h"
#include "dos.h"
#include "ealist.h"
#include "errors.h"
#include "host_files.h"
#include "os2err.h"
#include "paths.h"

namespace os2::dos {
namespace fs = std::filesystem;

// Bits a program may set; FILE_DIRECTORY follows the object itself.
static constexpr ULONG kSettableAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// --- Dates ---------------------------------------------------------------------
// The same packing DosFindFirst and DosQueryFileInfo use.
void ToFDateTime(std::time_t seconds, FDATE& date, FTIME& time) { PackDateTime(seconds, date, time); }

static int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

APIRET FromFDateTime(FDATE date, FTIME time, std::time_t& seconds) {
  const int year = 1980 + date.year;
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysInMonth(year, date.month))
    return ERROR_INVALID_PARAMETER;
  if (time.hours > 23 || time.minutes > 59 || time.twosecs > 29) return ERROR_INVALID_PARAMETER;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_hour = time.hours;
  local.tm_min = time.minutes;
  local.tm_sec = time.twosecs * 2;
  local.tm_isdst = -1;
  seconds = std::mktime(&local);
  return NO_ERROR;
}

static bool IsZeroStamp(FDATE date, FTIME time) {
  return date.day == 0 && date.month == 0 && date.year == 0 && time.twosecs == 0 && time.minutes == 0 &&
         time.hours == 0;
}

// --- Levels 1 and 2 ------------------------------------------------------------
static APIRET IsHostDirectory(const fs::path& host, bool& isDirectory) {
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) return LastHostError();
  isDirectory = S_ISDIR(info.st_mode);
  return NO_ERROR;
}

template <typename Status>
static APIRET FillStandardStatus(const fs::path& host, const DriveConfig& drive, Status& status,
                                 bool& isDirectory) {
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) return LastHostError();
  isDirectory = S_ISDIR(info.st_mode);
  ULONG attributes = 0;
  if (APIRET rc = ReadAttributes(host, isDirectory, attributes)) return rc;
  CopyStatusFields(StatusFromHost(info, attributes, drive), status);
  return NO_ERROR;
}

APIRET QueryObjectStatus(const fs::path& host, const DriveConfig& drive, FILESTATUS3& status) {
  bool isDirectory = false;
  return FillStandardStatus(host, drive, status, isDirectory);
}

APIRET QueryObjectStatus(const fs::path& host, const DriveConfig& drive, FILESTATUS4& status) {
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) return LastHostError();
  // One read of the object's meta for both the bits and the list size.
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(host, S_ISDIR(info.st_mode), meta)) return rc;
  CopyStatusFields(StatusFromHost(info, meta.attributes, drive), status);
  status.cbList = Fea2ListSize(meta.eas);
  return NO_ERROR;
}

static timespec StampFor(FDATE date, FTIME time, std::time_t seconds) {
  if (IsZeroStamp(date, time)) return timespec{0, UTIME_OMIT};
  return timespec{seconds, 0};
}

APIRET SetObjectStatus(const fs::path& host, const FILESTATUS3& status) {
  // Check every stamp before changing anything. The creation stamp is
  // checked too, though the host has nowhere to keep it.
  std::time_t accessed = 0, written = 0, created = 0;
  if (!IsZeroStamp(status.fdateCreation, status.ftimeCreation))
    if (APIRET rc = FromFDateTime(status.fdateCreation, status.ftimeCreation, created)) return rc;
  if (!IsZeroStamp(status.fdateLastAccess, status.ftimeLastAccess))
    if (APIRET rc = FromFDateTime(status.fdateLastAccess, status.ftimeLastAccess, accessed)) return rc;
  if (!IsZeroStamp(status.fdateLastWrite, status.ftimeLastWrite))
    if (APIRET rc = FromFDateTime(status.fdateLastWrite, status.ftimeLastWrite, written)) return rc;

  bool isDirectory = false;
  if (APIRET rc = IsHostDirectory(host, isDirectory)) return rc;
  // The bits first: a root's companion may live inside the root, and
  // writing it there would move the root's stamps again.
  if (APIRET rc = WriteAttributes(host, isDirectory, status.attrFile & kSettableAttributes)) return rc;
  const timespec stamps[2] = {StampFor(status.fdateLastAccess, status.ftimeLastAccess, accessed),
                              StampFor(status.fdateLastWrite, status.ftimeLastWrite, written)};
  if (::utimensat(AT_FDCWD, host.c_str(), stamps, 0) != 0) return LastHostError();
  return NO_ERROR;
}

// --- Level 3 and setting EAs -----------------------------------------------------
static ULONG ReadListSize(const void* list) {
  const auto* bytes = static_cast<const unsigned char*>(list);
  return ULONG{bytes[0]} | ULONG{bytes[1]} << 8 | ULONG{bytes[2]} << 16 | ULONG{bytes[3]} << 24;
}

// A caller's FEA2LIST or GEA2LIST: as long as its cbList says (the parsers
// reject a cbList below 4 without reading past the first four bytes).
static std::span<const std::byte> CallerList(const void* list) {
  return {static_cast<const std::byte*>(list), std::max<ULONG>(ReadListSize(list), 4)};
}

APIRET QueryEasFromList(const fs::path& host, bool isDirectory, EAOP2& eaop) {
  if (!eaop.fpGEA2List || !eaop.fpFEA2List) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  std::vector<ULONG> offsets;
  if (APIRET rc = DecodeGea2List(CallerList(eaop.fpGEA2List), names, &offsets)) return rc;
  for (size_t i = 0; i < names.size(); ++i) {
    if (CheckEaName(names[i]) == NO_ERROR) continue;
    eaop.oError = offsets[i];
    return ERROR_INVALID_EA_NAME;
  }
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(host, isDirectory, meta)) return rc;
  EaSet answer;
  answer.reserve(names.size());
  for (const std::string& name : names) {
    const Ea* found = FindEa(meta.eas, name);
    answer.push_back(found ? *found : Ea{0, name, {}});
  }
  Bytes list = EncodeFea2List(answer);
  if (list.size() > ReadListSize(eaop.fpFEA2List)) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(eaop.fpFEA2List, list.data(), list.size());
  return NO_ERROR;
}

APIRET DecodeEaChanges(std::span<const std::byte> list, EaSet& changes, ULONG* errorOffset) {
  std::vector<ULONG> offsets;
  if (APIRET rc = DecodeFea2List(list, changes, &offsets)) return rc;
  for (size_t i = 0; i < changes.size(); ++i) {
    if (CheckEaName(changes[i].name) == NO_ERROR) continue;
    if (errorOffset) *errorOffset = offsets[i];
    return ERROR_INVALID_EA_NAME;
  }
  return NO_ERROR;
}

APIRET ApplyEaChanges(EaSet changes, EaSet& eas) {
  for (Ea& change : changes) SetEa(eas, std::move(change));
  return Fea2ListSize(eas) > MAX_EA_LIST_SIZE ? ERROR_EAS_DIDNT_FIT : NO_ERROR;
}

APIRET SetEasFromList(const fs::path& host, bool isDirectory, EAOP2& eaop) {
  if (!eaop.fpFEA2List) return ERROR_INVALID_PARAMETER;
  EaSet changes;
  if (APIRET rc = DecodeEaChanges(CallerList(eaop.fpFEA2List), changes, &eaop.oError)) return rc;
  if (changes.empty()) return NO_ERROR;
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(host, isDirectory, meta)) return rc;
  if (APIRET rc = ApplyEaChanges(std::move(changes), meta.eas)) return rc;
  return WriteMeta(host, isDirectory, meta);
}

// --- Shared steps of the calls ----------------------------------------------------
static APIRET ResolveExisting(std::string_view path, ResolvedPath& object) {
  if (APIRET rc = ResolvePath(path, object)) return rc;
  return object.exists ? NO_ERROR : ERROR_FILE_NOT_FOUND;
}

static APIRET FsyncPath(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastHostError();
  APIRET rc = ::fsync(fd) == 0 ? NO_ERROR : LastHostError();
  ::close(fd);
  return rc;
}

// The object's own time stamps, and the folder that holds its companion.
static APIRET WriteThrough(const ResolvedPath& object) {
  if (APIRET rc = FsyncPath(object.host)) return rc;
  return object.IsRoot() ? NO_ERROR : FsyncPath(object.HostParent());
}

static APIRET QueryFullName(std::string_view path, void* buffer, ULONG length) {
  std::string full;
  ResolvedPath resolved;
  APIRET rc = ResolvePath(path, resolved);
  if (rc == NO_ERROR)
    full = resolved.Os2Path();
  else if (rc != ERROR_PATH_NOT_FOUND || (rc = MakeFullPath(path, full)) != NO_ERROR)
    return rc;
  if (full.size() + 1 > length) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return NO_ERROR;
}

static ULONG QueryBufferNeed(ULONG level) {
  switch (level) {
    case FIL_STANDARD: return sizeof(FILESTATUS3);
    case FIL_QUERYEASIZE: return sizeof(FILESTATUS4);
    case FIL_QUERYEASFROMLIST: return sizeof(EAOP2);
    default: return 0;
  }
}

static APIRET HostOfEnumTarget(ULONG refType, const void* file, fs::path& host) {
  if (refType == ENUMEA_REFTYPE_FHANDLE) return HostPathOfFile(*static_cast<const HFILE*>(file), host);
  if (refType != ENUMEA_REFTYPE_PATH) return ERROR_INVALID_PARAMETER;
  ResolvedPath object;
  if (APIRET rc = ResolveExisting(static_cast<const char*>(file), object)) return rc;
  host = object.host;
  return NO_ERROR;
}

APIRET QueryAllEas(std::string_view path, Bytes& list) {
  ResolvedPath object;
  if (APIRET rc = ResolveExisting(path, object)) return rc;
  EaSet eas;
  if (APIRET rc = ReadEas(object.host, eas)) return rc;
  list = EncodeFea2List(eas);
  return NO_ERROR;
}

}  // namespace os2::dos

// --- The calls ----------------------------------------------------------------------
using namespace os2::dos;

APIRET DosQueryPathInfo(std::string_view path, ULONG level, void* buffer, ULONG length) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  if (level == FIL_QUERYFULLNAME) return QueryFullName(path, buffer, length);
  const ULONG need = QueryBufferNeed(level);
  if (need == 0) return ERROR_INVALID_LEVEL;
  if (length < need) return ERROR_BUFFER_OVERFLOW;
  ResolvedPath object;
  if (APIRET rc = ResolveExisting(path, object)) return rc;
  switch (level) {
    case FIL_STANDARD: return QueryObjectStatus(object.host, *object.driveConfig, *static_cast<FILESTATUS3*>(buffer));
    case FIL_QUERYEASIZE: return QueryObjectStatus(object.host, *object.driveConfig, *static_cast<FILESTATUS4*>(buffer));
    default: return QueryEasFromList(object.host, object.isDirectory, *static_cast<EAOP2*>(buffer));
  }
}

APIRET DosSetPathInfo(std::string_view path, ULONG level, void* buffer, ULONG length, ULONG options) {
  if (level != FIL_STANDARD && level != FIL_QUERYEASIZE) return ERROR_INVALID_LEVEL;
  if (!buffer || (options & ~DSPI_WRTTHRU) != 0) return ERROR_INVALID_PARAMETER;
  if (length < (level == FIL_STANDARD ? sizeof(FILESTATUS3) : sizeof(EAOP2))) return ERROR_INSUFFICIENT_BUFFER;
  ResolvedPath object;
  if (APIRET rc = ResolveExisting(path, object)) return rc;
  if (APIRET rc = CheckWritable(object)) return rc;
  APIRET rc = level == FIL_STANDARD
                  ? SetObjectStatus(object.host, *static_cast<const FILESTATUS3*>(buffer))
                  : SetEasFromList(object.host, object.isDirectory, *static_cast<EAOP2*>(buffer));
  if (rc == NO_ERROR && (options & DSPI_WRTTHRU)) rc = WriteThrough(object);
  return rc;
}

APIRET DosEnumAttribute(ULONG refType, const void* file, ULONG entry, void* buffer, ULONG length,
                        ULONG* count, ULONG level) {
  if (level != ENUMEA_LEVEL_NO_VALUE) return ERROR_INVALID_LEVEL;
  if (!file || !count || entry == 0) return ERROR_INVALID_PARAMETER;
  fs::path host;
  if (APIRET rc = HostOfEnumTarget(refType, file, host)) return rc;
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) return LastHostError();
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(host, S_ISDIR(info.st_mode), meta)) return rc;

  const ULONG wanted = *count;
  *count = 0;
  if (wanted == 0 || entry > meta.eas.size()) return NO_ERROR;
  std::span<const Ea> rest = std::span<const Ea>(meta.eas).subspan(entry - 1);
  rest = rest.first(std::min<size_t>(rest.size(), wanted));
  if (!buffer) return ERROR_BUFFER_OVERFLOW;
  ULONG packed = PackDena2Entries(rest, {static_cast<std::byte*>(buffer), length});
  if (packed == 0) return ERROR_BUFFER_OVERFLOW;
  *count = packed;
  return NO_ERROR;
}
