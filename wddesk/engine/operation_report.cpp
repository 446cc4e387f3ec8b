/*
 * Fills the fields of a string-table text and passes the line on to ReportProgress together with
 * its id, from which the kind of line is told. The failure functions choose the id, turn their
 * numbers into text and go through Report.
 */
#include "operation_report.h"

#include <cstdio>
#include <string>

#include "dos/os2err.h"

#include "progress.h"

namespace wddesk {

// Each "%s" or "%d" takes the next argument; a field without one stays.
static std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  std::string line;
  auto next = arguments.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A '%' as the last character has no partner and is copied. "Error %d on %d" with the single
    // argument 5 gives "Error 5 on %d".
    const bool field = pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd');
    if (field && next != arguments.end()) {
      line += *next++;
      ++i;
      continue;
    }
    line += pattern[i];
  }
  return line;
}

void Report(HAB hab, StringId id, std::initializer_list<std::string_view> arguments) {
  const std::optional<std::string_view> text = WddeskString(id);
  if (!text || arguments.size() == 0) {
    ReportProgress(hab, std::nullopt, id);  // an unknown id sounds the alarm there
    return;
  }
  ReportProgress(hab, Format(*text, arguments), id);
}

void ReportError(HAB hab, APIRET code, ULONG place) {
  Report(hab, kStrErrorOnLine, {std::to_string(code), std::to_string(place)});
}

}  // namespace wddesk

namespace wddesk {

void ReportOperationFailure(HAB hab, APIRET code) {
  if (code == ERROR_DISK_FULL) {
    Report(hab, kStrDiskFull);
    return;
  }
  Report(hab, kStrProgramError, {std::to_string(code)});
}

void ReportResetFailure(HAB hab) {
  char error[16];
  // The low 16 bits hold the error code and the high ones the severity, so 0x00081001 is shown as
  // "0x1001".
  std::snprintf(error, sizeof error, "0x%04lX", static_cast<unsigned long>(WinGetLastError(hab) & 0xFFFF));
  Report(hab, kStrResetFailed, {error});
}

}  // namespace wddesk
