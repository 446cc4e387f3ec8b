// The national date and time conventions of this process and the texts built
// from them: dates and times as the user reads them, and the log time stamp,
// which is always year first on a 24-hour clock so that log files of several
// stations sort and compare alike.
//
// The formats come from the country information of the current country and
// code page; an application "PM_National" in the running system profile (or,
// only when the system profile has none, in the running user profile)
// overrides them with its keys "iDate", "sDate", "iTime" and "sTime". They are
// filled once per process on first use; LoadNationalFormats fills them again.
#pragma once

#include <string>

#include "dos/os2def.h"

namespace common {

inline constexpr ULONG kDateMonthDayYear = 0;
inline constexpr ULONG kDateDayMonthYear = 1;
inline constexpr ULONG kDateYearMonthDay = 2;  // also any other value

struct NationalFormats {
  ULONG dateOrder = kDateMonthDayYear;
  char dateSeparator = '/';
  BOOL clock24 = FALSE;  // FALSE: 12-hour clock with "AM"/"PM"
  char timeSeparator = ':';
};

// Fills the process's formats from the country information and PM_National.
// A separator stored empty in PM_National keeps the country's separator.
void LoadNationalFormats();
// The process's formats, loaded on first use.
NationalFormats CurrentNationalFormats();

// "31.05.1996", "05/31/1996", "1996-05-31": day and month of 2 digits, year
// of 4, in the national order.
std::string FormatDate(const DATETIME& dateTime);
std::string FormatDate(const DATETIME& dateTime, const NationalFormats& formats);

// "14:03:07   " on a 24-hour clock; "02:03:07 PM" on a 12-hour clock.
std::string FormatTime(const DATETIME& dateTime);
std::string FormatTime(const DATETIME& dateTime, const NationalFormats& formats);

// The log time stamp, "1996-05-31  14:03:07   ": year first and 24-hour
// whatever the national order, with the national separators.
std::string FormatTimestamp(const DATETIME& dateTime);
std::string FormatTimestamp(const DATETIME& dateTime, const NationalFormats& formats);

}  // namespace common
