#include "common/national_formats.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "dos/dos.h"
#include "prf/prf.h"

namespace common {

static constexpr PCSZ kNationalApp = "PM_National";

static std::mutex formatsLock;
static NationalFormats processFormats;
static bool formatsLoaded = false;

static NationalFormats CountryFormats() {
  NationalFormats formats;
  ULONG codePages[8] = {};
  ULONG returned = 0;
  COUNTRYCODE code;
  if (DosQueryCp(sizeof codePages, codePages, &returned) == NO_ERROR && returned > 0)
    code.codepage = codePages[0];
  COUNTRYINFO info{};
  ULONG length = 0;
  if (DosQueryCtryInfo(sizeof info, &code, &info, &length) != NO_ERROR) return formats;
  formats.dateOrder = info.fsDateFmt;
  if (info.szDateSeparator[0] != '\0') formats.dateSeparator = info.szDateSeparator[0];
  formats.clock24 = info.fsTimeFmt != 0 ? TRUE : FALSE;
  if (info.szTimeSeparator[0] != '\0') formats.timeSeparator = info.szTimeSeparator[0];
  return formats;
}

// The system profile's PM_National wins; the user profile's counts only when
// the system profile has none.
static std::optional<HINI> ProfileHoldingNational() {
  for (HINI profile : {HINI_SYSTEMPROFILE, HINI_USERPROFILE}) {
    ULONG size = 0;
    if (PrfQueryProfileSize(profile, kNationalApp, nullptr, &size) && size > 0) return profile;
  }
  return std::nullopt;
}

static char ReadSeparator(HINI profile, PCSZ key, char countryValue) {
  const char fallback[2] = {countryValue, '\0'};
  char value[2] = {};
  PrfQueryProfileString(profile, kNationalApp, key, fallback, value, sizeof value);
  return value[0] != '\0' ? value[0] : countryValue;
}

static void ApplyNationalProfile(HINI profile, NationalFormats& formats) {
  formats.clock24 = PrfQueryProfileInt(profile, kNationalApp, "iTime", 0) != 0 ? TRUE : FALSE;
  formats.dateOrder = static_cast<ULONG>(PrfQueryProfileInt(profile, kNationalApp, "iDate", 0));
  formats.timeSeparator = ReadSeparator(profile, "sTime", formats.timeSeparator);
  formats.dateSeparator = ReadSeparator(profile, "sDate", formats.dateSeparator);
}

void LoadNationalFormats() {
  NationalFormats formats = CountryFormats();
  if (std::optional<HINI> profile = ProfileHoldingNational()) ApplyNationalProfile(*profile, formats);
  std::lock_guard guard(formatsLock);
  processFormats = formats;
  formatsLoaded = true;
}

NationalFormats CurrentNationalFormats() {
  {
    std::lock_guard guard(formatsLock);
    if (formatsLoaded) return processFormats;
  }
  LoadNationalFormats();
  std::lock_guard guard(formatsLock);
  return processFormats;
}

std::string FormatDate(const DATETIME& dateTime) {
  return FormatDate(dateTime, CurrentNationalFormats());
}

std::string FormatDate(const DATETIME& dateTime, const NationalFormats& formats) {
  char text[32];
  const char separator = formats.dateSeparator;
  switch (formats.dateOrder) {
    case kDateMonthDayYear:
      std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", dateTime.month, separator, dateTime.day,
                    separator, dateTime.year);
      break;
    case kDateDayMonthYear:
      std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", dateTime.day, separator, dateTime.month,
                    separator, dateTime.year);
      break;
    default:
      std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", dateTime.year, separator, dateTime.month,
                    separator, dateTime.day);
      break;
  }
  return text;
}

std::string FormatTime(const DATETIME& dateTime) {
  return FormatTime(dateTime, CurrentNationalFormats());
}

std::string FormatTime(const DATETIME& dateTime, const NationalFormats& formats) {
  char text[32];
  const char separator = formats.timeSeparator;
  if (formats.clock24) {
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d   ", dateTime.hours, separator,
                  dateTime.minutes, separator, dateTime.seconds);
    return text;
  }
  const int hour12 = (dateTime.hours + 11) % 12 + 1;
  const char* half = dateTime.hours < 12 ? "AM" : "PM";
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d %s", hour12, separator, dateTime.minutes,
                separator, dateTime.seconds, half);
  return text;
}

std::string FormatTimestamp(const DATETIME& dateTime) {
  return FormatTimestamp(dateTime, CurrentNationalFormats());
}

std::string FormatTimestamp(const DATETIME& dateTime, const NationalFormats& formats) {
  char text[48];
  const char date = formats.dateSeparator;
  const char time = formats.timeSeparator;
  std::snprintf(text, sizeof text, "%04d%c%02d%c%02d  %02d%c%02d%c%02d   ", dateTime.year, date,
                dateTime.month, date, dateTime.day, dateTime.hours, time, dateTime.minutes, time,
                dateTime.seconds);
  return text;
}

}  // namespace common
