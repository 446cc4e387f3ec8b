// The shared log: a plain text file (CR LF line ends) to which every program
// of the suite, in any thread, process or station, appends its activity.
//
// Each record is built whole in memory with the time at which it was issued,
// then appended by opening the file deny-write (creating it when needed),
// seeking to the end, writing the record with one write and closing the file
// again, so no program holds the log between records and a log file may be
// moved, emptied or deleted while programs run. A writer that finds the file
// busy (sharing violation, access denied, ...) tries again every 64 ms; a
// missing directory, missing file, drive not ready, name too long, full disk
// or write-protected medium (and, for banners, an invalid drive) drops the
// record at once. Records of different writers never mix; their order in
// the file is the order in which they got the file.
//
// Taking turns: a writer pauses about 64 ms after every attempt that found
// the file busy (a few ms more or less at random, so two writers whose opens
// met do not meet again on every retry). After writing a record it pauses
// once more only when it is not alone: when it had to wait for the file, or
// when the log grew since this thread's own last record to it (another
// writer, here or on another station, came in between). A writer alone on
// its log therefore never sleeps, and writers in a crowd fall back to one
// record per 64 ms each, so the file is mostly free and a waiting writer
// gets it within a few of its attempts: none starves while the others run.
//
// Records (each begins with its line end; the file ends without one):
//   line:   CR LF <time stamp> "," <station> ",," <text>
//           CR LF <time stamp> ",,," <text>            (no station name)
//   banner: CR LF CR LF "**** " <time stamp> " ****" CR LF <text as given>
// The time stamp is FormatTimestamp's (national_formats.h).
//
// The log is opened without inheritance, so a program started while a record
// is being written never keeps the file (and its share lock) open.
//
// Callers ignore the result: a log that cannot be written never stops an
// operation. A failed write or seek is reported with its own code, not as a
// success.
#pragma once

#include <functional>
#include <string_view>

#include "dos/os2def.h"

namespace common {

inline constexpr ULONG kLogRetryPause = 64;    // ms after a busy attempt (and its turn)
inline constexpr ULONG kLogBannerAttempts = 78;  // about five seconds
inline constexpr ULONG kLogLineTimeout = 1000;   // what WDDESK passes: 15 attempts

// Appends one line record, making at most timeout / 64 attempts (none when
// the time-out is below 64 ms). 0, the open's final error, the error of a
// failed write, ERROR_TIMEOUT (640) when every attempt found the file busy,
// or ERROR_NOT_ENOUGH_MEMORY (8) when the record could not be built.
APIRET WriteLogLine(std::string_view logFile, std::string_view stationName, std::string_view text,
                    ULONG timeout);

// Appends one banner record followed by the text, making at most 78
// attempts; results as WriteLogLine.
APIRET WriteLogBanner(std::string_view logFile, std::string_view text);

// Test seam: each pause (given the number of the attempt it follows,
// counted from 1) and the clock of the time stamp. Empty functions mean
// DosSleep(64) and DosGetDateTime. Set it while no record is being written.
struct LogSeam {
  std::function<void(ULONG attempt)> pause;
  std::function<void(DATETIME& now)> clock;
};
void SetLogSeam(LogSeam seam);

}  // namespace common
