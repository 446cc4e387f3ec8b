/*
 * Reads and writes the process-wide workplace settings as lines of keyword and value. Reading
 * loads the whole file, clears the three lists and applies the lines in order, so a repeated
 * yes/no or number line replaces the earlier one while list lines add up. Writing builds the
 * complete text from the settings before the file is created. The keywords are spelled both in the
 * table and in ResponseText, so a change in one place must be made in the other for a written file
 * to be read back.
 */
#include "response_file.h"

#include <cstdlib>
#include <new>
#include <span>
#include <string>

#include "common/keywords.h"
#include "dos/os2err.h"
#include "operation_report.h"
#include "settings/workplace_settings.h"
#include "text_file.h"

namespace wddesk {
namespace {

using common::KeywordEntry;

// These ids link the keyword table to the switches in ApplyLine; they do not appear in the file,
// which holds the keywords.
enum ResponseKeyword : LONG {
  kComment = 0,
  kUpdateConfigSys = 1,
  kPortableRestore = 2,
  kReuseDefaultNames = 3,
  kCleanupAfterRestore = 4,
  kMaxRevisionLevels = 5,
  kMaxResidentDesktops = 6,
  kAdditionalBackFile = 7,
  kArchiveLocation = 8,
  kLogFile = 9,
  kDisableAudit = 10,
  kCopyUserApplication = 11,
  kCopySystemApplication = 12,
  kCopyKey = 13,
};

constexpr KeywordEntry kResponseKeywords[] = {
    {"*", kComment, " \t"},
    {"REM", kComment, " \t"},
    {"//", kComment, " \t"},
    {";", kComment, " \t"},
    {"UpdateConfigSys", kUpdateConfigSys, " =\t\","},
    {"PortableRestore", kPortableRestore, " =\t\","},
    {"ReUseDefaultNames", kReuseDefaultNames, " =\t\","},
    {"CleanupAfterRestore", kCleanupAfterRestore, " =\t\","},
    {"MaxRevisionLevels", kMaxRevisionLevels, " =\t\","},
    {"MaxResidentDesktops", kMaxResidentDesktops, " =\t\","},
    {"AdditionalBackFile", kAdditionalBackFile, " =\t\","},
    {"ArchiveLocation", kArchiveLocation, " =\t\","},
    {"LogFile", kLogFile, " =\t\","},
    {"DisableAudit", kDisableAudit, " =\t\","},
    {"CopyUserApplication", kCopyUserApplication, " =\t\","},
    {"CopySystemApplication", kCopySystemApplication, " =\t\","},
    {"CopyKey", kCopyKey, " =\t\","},
    {"", 0, ""},
};

// Changes ASCII letters only and does not depend on the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Looks at the first three characters alone, so a closing quote or blank after "yes" does no harm.
// Any other value, such as "TRUE" or "1", counts as no.
BOOL IsYes(std::string_view value) {
  return value.size() >= 3 && Upper(value[0]) == 'Y' && Upper(value[1]) == 'E' && Upper(value[2]) == 'S';
}

// A leading decimal integer with an optional sign; no digits gives 0.
LONG LeadingNumber(std::string_view value) {
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    number = number * 10 + (value[i] - '0');
    // Held at the limit after every digit, so no run of digits can overflow the sum: 99999999999
    // gives 2147483647, and with a minus sign -2147483647.
    if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
  }
  return static_cast<LONG>(negative ? -number : number);
}

// The first token: leading double quotes skipped, ended by a double quote,
// comma or tab. Blanks inside an unquoted value stay.
std::string_view TextValue(std::string_view value) {
  // A value of "C:\My Logs\W.LOG" in quotes, with a blank after them, gives the bare path: the
  // opening quote is skipped here and the closing one ends the token below.
  const size_t start = value.find_first_not_of('"');
  // An empty value or one made of quotes alone gives an empty text, which ApplyLine treats
  // differently by keyword.
  if (start == std::string_view::npos) return {};
  value.remove_prefix(start);
  return value.substr(0, value.find_first_of("\",\t"));
}

void ApplyLine(WorkplaceSettings& settings, std::string_view line) {
  std::string_view value;
  const LONG id = common::MatchKeyword(line, kResponseKeywords, &value);
  // Yes/no and number values are settled here from the raw value. The keywords that carry a text
  // fall through to the second switch, after TextValue has stripped the quotes.
  switch (id) {
    case kUpdateConfigSys: settings.SetUpdateConfigSys(IsYes(value)); return;
    case kPortableRestore: settings.SetPortableRestore(IsYes(value)); return;
    case kReuseDefaultNames: settings.SetReuseDefaultNames(IsYes(value)); return;
    case kCleanupAfterRestore: settings.SetCleanupAfterRestore(IsYes(value)); return;
    case kMaxRevisionLevels: settings.SetMaxGenerations(static_cast<ULONG>(LeadingNumber(value))); return;
    case kMaxResidentDesktops: settings.SetMaxWorkplaces(static_cast<ULONG>(LeadingNumber(value))); return;
    case kDisableAudit:
      // Only a yes acts. "DisableAudit = NO" leaves the log file as it is, and a LogFile line
      // further down sets one again.
      if (IsYes(value)) settings.SetLogFile(std::nullopt);
      return;
    default: break;
  }
  const std::string_view text = TextValue(value);
  switch (id) {
    case kArchiveLocation:
      // An empty location is ignored and the earlier one stays, whereas an empty LogFile below
      // removes the log file.
      if (!text.empty()) settings.SetArchiveLocation(text);
      return;
    case kLogFile:
      settings.SetLogFile(text.empty() ? std::nullopt : std::optional<std::string_view>(text));
      return;
    case kAdditionalBackFile:
      if (!text.empty()) settings.AppendAdditionalFile(text);
      return;
    case kCopyUserApplication:
      if (!text.empty()) settings.AppendCopyUserApplication(text);
      return;
    case kCopySystemApplication:
      if (!text.empty()) settings.AppendCopySystemApplication(text);
      return;
    default: return;  // comments, CopyKey, anything unknown
  }
}

const char* YesNo(BOOL flag) { return flag ? "YES" : "NO"; }

void AddLine(std::string& text, std::string_view keyword, std::string_view separator, std::string_view value,
             std::string_view ending = {}) {
  text.append(keyword).append(separator).append(value).append(ending).append(kLineEnd);
}

// Writes one line per name, as ApplyLine appends one name per line; an empty list writes nothing.
void AddQuotedLines(std::string& text, std::string_view keyword, std::span<const char> list) {
  for (const std::string& name : SplitNameList(list)) AddLine(text, keyword, " = \"", name, "\"");
}

std::string ResponseText(const WorkplaceSettings& settings) {
  std::string text;
  // The blank written after the closing quote is not read back, since TextValue stops at the
  // quote.
  if (settings.ArchiveLocation() && !settings.ArchiveLocation()->empty())
    AddLine(text, "ArchiveLocation", " = \"", *settings.ArchiveLocation(), "\" ");
  // Logging switched off and a missing log file are written alike, as "DisableAudit = YES", so
  // reading the file back clears the log file in both cases.
  if (settings.LogEnabled() && settings.LogFile())
    AddLine(text, "LogFile", " = \"", *settings.LogFile(), "\" ");
  else
    AddLine(text, "DisableAudit", " = ", "YES");
  // Written as a signed number: 4294967295 appears as -1, which LeadingNumber and the cast in
  // ApplyLine turn into the same value again.
  AddLine(text, "MaxRevisionLevels", " = ", std::to_string(static_cast<LONG>(settings.MaxGenerations())));
  AddLine(text, "MaxResidentDesktops", " = ", std::to_string(static_cast<LONG>(settings.MaxWorkplaces())));
  AddLine(text, "PortableRestore", " = ", YesNo(settings.PortableRestore()));
  AddLine(text, "UpdateConfigSys", " = ", YesNo(settings.UpdateConfigSys()));
  AddLine(text, "ReUseDefaultNames", " = ", YesNo(settings.ReuseDefaultNames()));
  AddLine(text, "CleanupAfterRestore", " = ", YesNo(settings.CleanupAfterRestore()));
  AddQuotedLines(text, "AdditionalBackFile", settings.AdditionalFiles());
  AddQuotedLines(text, "CopyUserApplication", settings.CopyUserApplications());
  AddQuotedLines(text, "CopySystemApplication", settings.CopySystemApplications());
  return text;
}

APIRET ReadInto(WorkplaceSettings& settings, std::optional<std::string_view> path) {
  // The path is stored before the file is opened and so stays in the settings even if reading
  // fails. Without a path the one stored earlier is used.
  if (path) settings.SetResponseFile(*path);
  if (!settings.ResponseFile()) return 1;
  std::string contents;
  // Returns before the lists are cleared, so an unreadable file leaves them as they were. A
  // missing path and a failed read both give 1.
  if (ReadTextFile(*settings.ResponseFile(), contents) != NO_ERROR) return 1;
  // The file replaces the lists of the settings profile, it does not add to them.
  settings.SetCopyUserApplications({});
  settings.SetCopySystemApplications({});
  settings.SetAdditionalFiles({});
  for (std::string_view line : SplitLines(contents)) ApplyLine(settings, line);
  return NO_ERROR;
}

}  // namespace

APIRET ReadResponseFile(HAB hab, std::optional<std::string_view> path) {
  try {
    Report(hab, kStrReadingResponseFile);
    // No failure text is reported on this way out; the caller learns of it from the return code
    // alone.
    if (APIRET rc = ReadInto(TheWorkplaceSettings(), path)) return rc;
    Report(hab, kStrResponseFileProcessed);
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

APIRET WriteResponseFile(HAB hab, std::string_view path) {
  try {
    Report(hab, kStrWritingResponseFile);
    if (APIRET rc = CreateTextFile(path, ResponseText(TheWorkplaceSettings()))) {
      // The user is shown the same text whatever the error was; the code itself goes back to the
      // caller.
      Report(hab, kStrInvalidFileSpecification, {path});
      return rc;
    }
    Report(hab, kStrResponseFileWritten);
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace wddesk
