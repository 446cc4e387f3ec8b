// What lives for the whole run of WDOBJED and every run of records uses: the
// home location, the skip flag, the action log file and the Action Log
// window, which the window layer supplies through ActionLogView.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wdobjed {

inline constexpr size_t kMaxPathLength = 259;      // home location, log file, command-line values
inline constexpr size_t kMaxHomeEntryLength = 255;  // what the Home Location dialog takes

// The Action Log window (10001) as the runner sees it.
class ActionLogView {
 public:
  virtual ~ActionLogView() = default;
  // Adds the text as the last item of the list (256).
  virtual void AppendItem(std::string_view text) = 0;
  // "Save...", "Print" and "Cancel"; off while a run fills the list.
  virtual void EnableCommands(bool enabled) = 0;
};

struct RunSession {
  std::string homeLocation;  // empty until /HOME or the Home Location dialog
  bool skipHome = false;     // "Ignore" was the last answer to the dialog
  std::string logFile;       // empty: the action log file is not active
  ActionLogView* actionLog = nullptr;  // null while no Action Log window exists

  bool LogFileActive() const { return !logFile.empty(); }
};

// Adds the text to the Action Log window, if there is one, and appends it
// to the action log file as one banner record when that is active (its
// result ignored).
void AppendActionLog(const RunSession& session, std::string_view text);
// A banner in the action log file only (when active), as the readers write
// before they start.
void WriteFileBanner(const RunSession& session, std::string_view text);

}  // namespace wdobjed
