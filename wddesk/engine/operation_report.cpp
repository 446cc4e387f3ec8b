#include "operation_report.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "common/shared_log.h"
#include "settings/workplace_settings.h"
#include "suite_profile.h"

namespace wddesk {
namespace {

struct TextEntry {
  ReportText id;
  const char* text;
};

constexpr TextEntry kTexts[] = {
    {kTextRestartingShell, "Restarting the Workplace Shell"},
    {kTextOldUserProfile, "Old User Profile is %s"},
    {kTextOldSystemProfile, "Old System Profile is %s"},
    {kTextNewUserProfile, "New User Profile is %s"},
    {kTextNewSystemProfile, "New System Profile is %s"},
    {kTextResetCompleted, "Completed Workplace Reset"},
    {kTextInvalidFileSpec, "Invalid File Specification\n\r%s"},
    {kTextErrorOnLine, "Error %d occurred on line %d"},
    {kTextUpdating, "Updating %s"},
    {kTextRemovingImage, "Removing Workplace Image..."},
    {kTextImageRemoved, "Workplace Image removed"},
    {kTextDeleting, "Deleting %s"},
    {kTextReadingResponse, "Reading Response file"},
    {kTextResponseProcessed, "Response file processed"},
    {kTextWritingResponse, "Writing Response File"},
    {kTextResponseWritten, "Response file written"},
    {kTextInUse, "%s in use by the active workplace"},
    {kTextCheckingProfiles, "Checking profiles %s and %s"},
    {kTextFoundWorkplace, "Found workplace %s"},
    {kTextInsertingWorkplace, "Inserting workplace %s into on-line list"},
    {kTextUpdatingList, "Updating on-line workplace list"},
    {kTextDiscoveryBegins, "Beginning workplace discovery"},
    {kTextDiscoveryCompleted, "Completed Workplace discovery"},
    {kTextCheckingDefault, "Checking for default workplace"},
    {kTextRestartingShellNow, "Restarting the workplace shell"},
    {kTextShellNotAvailable, "Workplace Shell Not Available"},
    {kTextInvalidUserProfile, "Invalid User Profile"},
    {kTextCheckingUserProfile, "Checking for Valid User Profile"},
};

std::string_view TextOf(ReportText id) {
  for (const TextEntry& entry : kTexts)
    if (entry.id == id) return entry.text;
  return {};
}

// Each "%s" or "%d" takes the next argument; one without an argument left
// stays as it is.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  std::string line;
  auto next = arguments.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const bool placeholder = pattern[i] == '%' && i + 1 < pattern.size() &&
                             (pattern[i + 1] == 's' || pattern[i + 1] == 'd');
    if (placeholder && next != arguments.end()) {
      line += *next++;
      ++i;
      continue;
    }
    line += pattern[i];
  }
  return line;
}

std::mutex& ObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(std::string_view)>& Observer() {
  static std::function<void(std::string_view)> observer;
  return observer;
}

void AppendToLog(std::string_view line) {
  const WorkplaceSettings& settings = TheWorkplaceSettings();
  if (!settings.LogEnabled() || !settings.LogFile()) return;
  char station[common::kStationNameSize] = {};
  common::StationName(sizeof station, station);
  common::WriteLogLine(*settings.LogFile(), station, line, common::kLogLineTimeout);
}

}  // namespace

void Report(HAB, ReportText text, std::initializer_list<std::string_view> arguments) {
  const std::string line = Format(TextOf(text), arguments);
  std::function<void(std::string_view)> observer;
  {
    std::lock_guard lock(ObserverMutex());
    observer = Observer();
  }
  if (observer) observer(line);
  AppendToLog(line);
}

void ReportError(HAB hab, APIRET code, ULONG place) {
  Report(hab, kTextErrorOnLine, {std::to_string(code), std::to_string(place)});
}

BOOL StopRequested() { return FALSE; }

void SetReportObserver(std::function<void(std::string_view line)> observer) {
  std::lock_guard lock(ObserverMutex());
  Observer() = std::move(observer);
}

}  // namespace wddesk
