// System information: drives' file systems, the version and counters of
// DosQuerySysInfo, code pages, country formats, date and time, sleeping and
// beeping. What an OS/2 machine takes from CONFIG.SYS and COUNTRY.SYS comes
// from the prefix's system.conf here.
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include "dos.h"
#include "prefix.h"

using namespace os2::dos;

namespace {

constexpr ULONG kPreparedCodepage = 437;  // always prepared besides the prefix's own

// Letter of a device name "X:" or "X:\...", or 0 when it names no drive.
char DriveLetterOf(std::string_view deviceName) {
  if (deviceName.size() < 2 || deviceName[1] != ':') return 0;
  if (!std::isalpha(static_cast<unsigned char>(deviceName[0]))) return 0;
  if (deviceName.size() > 2 && deviceName[2] != '\\' && deviceName[2] != '/') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(deviceName[0])));
}

void FillAttachInfo(char letter, const DriveConfig& drive, FSQBUFFER2& out) {
  out = FSQBUFFER2{};
  out.iType = drive.remote ? FSAT_REMOTEDRV : FSAT_LOCALDRV;
  out.szName[0] = letter;
  out.szName[1] = ':';
  out.cbName = 2;
  const char* fsd = FileSystemName(drive.type);
  std::snprintf(out.szFSDName, sizeof out.szFSDName, "%s", fsd);
  out.cbFSDName = static_cast<USHORT>(std::strlen(out.szFSDName));
}

ULONG Clamp32(unsigned long long value) {
  return static_cast<ULONG>(std::min<unsigned long long>(value, std::numeric_limits<ULONG>::max()));
}

// Milliseconds since the host booted, wrapping at 32 bits as OS/2's count does.
ULONG MillisecondCount() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  unsigned long long ms = static_cast<unsigned long long>(now.tv_sec) * 1000u +
                          static_cast<unsigned long long>(now.tv_nsec) / 1000000u;
  return static_cast<ULONG>(ms);
}

struct MemoryFigures {
  unsigned long long total = 0;
  unsigned long long available = 0;
};

MemoryFigures HostMemory() {
  MemoryFigures figures;
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return figures;
  figures.total = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
  figures.available = static_cast<unsigned long long>(info.freeram + info.bufferram) * info.mem_unit;
  return figures;
}

// One DosQuerySysInfo value. OS/2 limits a process's private and shared
// arenas to the 512 MB below the line; the host may offer more.
ULONG SysInfoValue(ULONG index, const SystemConfig& system) {
  constexpr ULONG kArenaLimit = 512u * 1024u * 1024u;
  switch (index) {
    case QSV_MAX_PATH_LENGTH: return CCHMAXPATH;
    case QSV_MAX_TEXT_SESSIONS: return 16;
    case QSV_MAX_PM_SESSIONS: return 16;
    case QSV_MAX_VDM_SESSIONS: return 0;  // no DOS sessions here
    case QSV_BOOT_DRIVE: return static_cast<ULONG>(system.bootDrive - 'A' + 1);
    case QSV_DYN_PRI_VARIATION: return 1;
    case QSV_MAX_WAIT: return 3;
    case QSV_MIN_SLICE: return 32;
    case QSV_MAX_SLICE: return 248;
    case QSV_PAGE_SIZE: return static_cast<ULONG>(::sysconf(_SC_PAGESIZE));
    case QSV_VERSION_MAJOR: return system.versionMajor;
    case QSV_VERSION_MINOR: return system.versionMinor;
    case QSV_VERSION_REVISION: return 0;
    case QSV_MS_COUNT: return MillisecondCount();
    case QSV_TIME_LOW: return static_cast<ULONG>(static_cast<unsigned long long>(std::time(nullptr)));
    case QSV_TIME_HIGH: return static_cast<ULONG>(static_cast<unsigned long long>(std::time(nullptr)) >> 32);
    case QSV_TOTPHYSMEM: return Clamp32(HostMemory().total);
    case QSV_TOTRESMEM: {
      MemoryFigures memory = HostMemory();
      return Clamp32(memory.total - std::min(memory.total, memory.available));
    }
    case QSV_TOTAVAILMEM: return Clamp32(HostMemory().available);
    case QSV_MAXPRMEM:
    case QSV_MAXSHMEM: return std::min(Clamp32(HostMemory().available), kArenaLimit);
    case QSV_TIMER_INTERVAL: return 10;  // tenths of a millisecond: the count's resolution
    case QSV_MAX_COMP_LENGTH: return CCHMAXPATHCOMP - 1;
    case QSV_FOREGROUND_FS_SESSION: return 1;
    case QSV_FOREGROUND_PROCESS: return static_cast<ULONG>(::getpid());
    case QSV_LAST: return std::max(1u, std::thread::hardware_concurrency());  // processors
    default: return 0;
  }
}

// Money formats by country; the date and time formats come from system.conf.
struct MoneyFormat {
  ULONG country;
  const char* currency;
  char thousands;
  char decimal;
  UCHAR currencyFormat;  // bit 0: symbol follows the amount, bit 1: a blank between
  char dataSeparator;
};

constexpr MoneyFormat kMoneyFormats[] = {
    {1, "$", ',', '.', 0, ','},
    {33, "EUR", ' ', ',', 3, ';'},
    {44, "\x9C", ',', '.', 0, ','},  // the pound sign of code pages 437 and 850
    {49, "EUR", '.', ',', 3, ';'},
};

const MoneyFormat& MoneyFormatOf(ULONG country) {
  for (const auto& format : kMoneyFormats)
    if (format.country == country) return format;
  return kMoneyFormats[0];
}

bool IsPrepared(ULONG codepage, const SystemConfig& system) {
  return codepage == system.codepage || codepage == kPreparedCodepage;
}

COUNTRYINFO CountryInfoOf(const SystemConfig& system, ULONG codepage) {
  const CountryFormats& formats = system.country;
  const MoneyFormat& money = MoneyFormatOf(formats.country);
  COUNTRYINFO info {};
  info.country = formats.country;
  info.codepage = codepage;
  info.fsDateFmt = static_cast<ULONG>(formats.dateOrder);
  std::snprintf(info.szCurrency, sizeof info.szCurrency, "%s", money.currency);
  info.szThousandsSeparator[0] = money.thousands;
  info.szDecimal[0] = money.decimal;
  info.szDateSeparator[0] = formats.dateSeparator;
  info.szTimeSeparator[0] = formats.timeSeparator;
  info.fsCurrencyFmt = money.currencyFormat;
  info.cDecimalPlace = 2;
  info.fsTimeFmt = formats.clock24 ? 1 : 0;
  info.szDataSeparator[0] = money.dataSeparator;
  return info;
}

}  // namespace

APIRET DosQueryFSAttach(std::string_view deviceName, ULONG ordinal, ULONG level, FSQBUFFER2* buffer,
                        ULONG* length) {
  if (!buffer || !length) return ERROR_INVALID_PARAMETER;
  char letter = 0;
  if (level == FSAIL_QUERYNAME)
    letter = DriveLetterOf(deviceName);
  else if (level == FSAIL_DRVNUMBER)
    letter = ordinal >= 1 && ordinal <= 26 ? static_cast<char>('A' + ordinal - 1) : 0;
  else
    return ERROR_INVALID_LEVEL;
  auto system = CurrentSystem();
  const DriveConfig* drive = system && letter ? system->Drive(letter) : nullptr;
  if (!drive) return ERROR_INVALID_DRIVE;
  if (*length < sizeof(FSQBUFFER2)) {
    *length = sizeof(FSQBUFFER2);
    return ERROR_BUFFER_OVERFLOW;
  }
  // Attach information, not an access: a drive that is not ready answers too.
  FillAttachInfo(letter, *drive, *buffer);
  *length = sizeof(FSQBUFFER2);
  return NO_ERROR;
}

APIRET DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG length) {
  if (!buffer || first < 1 || first > last || last > QSV_LAST) return ERROR_INVALID_PARAMETER;
  const ULONG count = last - first + 1;
  if (length < count * sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
  auto system = CurrentSystem();
  if (!system) return ERROR_INVALID_DRIVE;
  std::vector<ULONG> values;
  values.reserve(count);
  for (ULONG index = first; index <= last; ++index) values.push_back(SysInfoValue(index, *system));
  std::memcpy(buffer, values.data(), count * sizeof(ULONG));
  return NO_ERROR;
}

APIRET DosQueryCp(ULONG length, ULONG* codePages, ULONG* returned) {
  if (!codePages || !returned) return ERROR_INVALID_PARAMETER;
  auto system = CurrentSystem();
  if (!system) return ERROR_INVALID_DRIVE;
  // The current code page, then the prepared ones (as CODEPAGE=850,437).
  std::vector<ULONG> list{system->codepage, system->codepage};
  if (system->codepage != kPreparedCodepage) list.push_back(kPreparedCodepage);
  const size_t fit = std::min<size_t>(list.size(), length / sizeof(ULONG));
  std::memcpy(codePages, list.data(), fit * sizeof(ULONG));
  *returned = static_cast<ULONG>(fit * sizeof(ULONG));
  return fit < list.size() ? ERROR_CPLIST_TOO_SMALL : NO_ERROR;
}

APIRET DosQueryCtryInfo(ULONG length, const COUNTRYCODE* code, COUNTRYINFO* info, ULONG* returned) {
  if (!info) return ERROR_INVALID_PARAMETER;
  auto system = CurrentSystem();
  if (!system) return ERROR_INVALID_DRIVE;
  const ULONG country = code ? code->country : 0;
  ULONG codepage = code ? code->codepage : 0;
  if (country != 0 && country != system->country.country) return ERROR_NO_COUNTRY_OR_CODEPAGE;
  if (codepage == 0) codepage = system->codepage;
  if (!IsPrepared(codepage, *system)) return ERROR_NO_COUNTRY_OR_CODEPAGE;
  COUNTRYINFO full = CountryInfoOf(*system, codepage);
  const ULONG copied = std::min<ULONG>(length, sizeof full);
  std::memcpy(info, &full, copied);
  if (returned) *returned = copied;
  return copied < sizeof full ? ERROR_NLS_TABLE_TRUNCATED : NO_ERROR;
}

APIRET DosGetDateTime(DATETIME* dateTime) {
  if (!dateTime) return ERROR_INVALID_PARAMETER;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local {};
  if (!::localtime_r(&now.tv_sec, &local)) return ERROR_GEN_FAILURE;
  dateTime->hours = static_cast<UCHAR>(local.tm_hour);
  dateTime->minutes = static_cast<UCHAR>(local.tm_min);
  dateTime->seconds = static_cast<UCHAR>(std::min(local.tm_sec, 59));  // no leap second on OS/2
  dateTime->hundredths = static_cast<UCHAR>(now.tv_nsec / 10000000);
  dateTime->day = static_cast<UCHAR>(local.tm_mday);
  dateTime->month = static_cast<UCHAR>(local.tm_mon + 1);
  dateTime->year = static_cast<USHORT>(local.tm_year + 1900);
  // OS/2 counts the zone in minutes west of Greenwich (UTC+1 is -60).
  dateTime->timezone = static_cast<SHORT>(-local.tm_gmtoff / 60);
  dateTime->weekday = static_cast<UCHAR>(local.tm_wday);
  return NO_ERROR;
}

APIRET DosSleep(ULONG milliseconds) {
  if (milliseconds == 0)
    std::this_thread::yield();  // as on OS/2: give up the rest of the time slice
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return NO_ERROR;
}

APIRET DosBeep(ULONG frequency, ULONG duration) {
  if (frequency < 0x25 || frequency > 0x7FFF) return ERROR_INVALID_FREQUENCY;
  // No speaker: a terminal's bell stands in. Nothing goes to a redirected
  // stderr, where a BEL byte would only spoil a log.
  if (::isatty(STDERR_FILENO)) {
    const char bell = '\a';
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, &bell, 1);
  }
  // The call lasts as long as the tone would, so sequences keep their pace.
  return DosSleep(duration);
}
