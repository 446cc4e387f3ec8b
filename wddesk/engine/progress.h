// How an operation tells the user what it does: ReportProgress, the one way
// every step of the engine reports a line. A line goes to the shared log
// (when the record holds a log file, with the station name) and to the
// progress window, if one is open.
//
// The progress window is whatever takes lines from a ProgressQueue: the
// worker posts into it and goes on; it never waits for the window, which
// drains the queue on its own thread (it may be woken by a callback given to
// the queue). A run that opens no window (unattended) attaches no queue, so
// its lines reach the log only.
//
// The stop request is one 32-bit word: the progress window's Stop button
// sets it, every worker clears it at its start, and the backup and the
// discovery read it between their steps.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

class WorkplaceSettings;

// --- Messages to the progress window -----------------------------------------
inline constexpr ULONG WM_USER = 0x1000;
inline constexpr ULONG WM_PROGRESS_TEXT = WM_USER + 1;  // one text block
inline constexpr ULONG WM_PROGRESS_DONE = WM_USER + 2;  // the operation is over

struct ProgressMessage {
  ULONG message = WM_PROGRESS_TEXT;
  std::string text;  // the line followed by "\n" (WM_PROGRESS_TEXT only)
};

// Posted messages, first in first out. Post never blocks on the reader: the
// lock is held only to move one message in or out.
class ProgressQueue {
 public:
  // Called after every post, on the posting thread; it must not block
  // (a window posts itself an event, a test counts).
  void SetWakeup(std::function<void()> wakeup);
  void Post(ProgressMessage message);
  std::optional<ProgressMessage> Take();
  std::vector<ProgressMessage> TakeAll();

 private:
  std::mutex mutex_;
  std::deque<ProgressMessage> messages_;
  std::function<void()> wakeup_;
};

// The open progress window, or none. Set by a starter before its worker
// starts and cleared after the window is gone; workers only read it.
void SetProgressWindow(ProgressQueue* window);
ProgressQueue* ProgressWindow();

// The station name of this run, read once at start-up from the suite
// profile (at most 63 characters) and written into every log line.
void LoadStationName();
void SetStationName(std::string_view name);
std::string StationName();

// Whether lines reach the log file at all (on by default). Fuzz targets
// turn it off: what they read may name a log file, and every line would
// cost a shared-log append.
enum class LogWriting { On, Off };
void SetLogWriting(LogWriting writing);

// Called when a text id cannot be loaded (the error alarm). The default does
// nothing: there is no speaker to sound without a window layer.
void SetProgressAlarm(std::function<void()> alarm);

// --- The stop request ----------------------------------------------------------
void RequestStop();
void ClearStopRequest();
BOOL StopRequested();

// --- Reporting -------------------------------------------------------------------
// One line of progress: the text, or with none the string-table text of
// `stringId` (an unknown id sounds the alarm and reports nothing). The log
// line goes through WriteLogLine with a 1000 ms time-out; its result is
// ignored. The first form reads the process-wide record.
void ReportProgress(HAB hab, std::optional<std::string_view> text, ULONG stringId);
void ReportProgress(const WorkplaceSettings& settings, HAB hab, std::optional<std::string_view> text,
                    ULONG stringId);

// The text of `stringId` formatted with printf arguments (strings as
// const char*), reported as above.
void ReportFormatted(const WorkplaceSettings& settings, HAB hab, ULONG stringId, ...);

// --- What the operation came to ---------------------------------------------------
// A line either tells of a step, of an item left out or not restored whole
// (195, "Error %d occurred on line %d"), or of the operation failing (161,
// 163, 224, 230, 248, 268, 269, 274). The kind follows from the text's id;
// a text reported without one (a message box's own text) is given its kind.
// Every problem line is counted, so that the end of a run can tell a
// complete operation from one that failed or left items out, and handed to
// the problem sink when one is set (an unattended run prints them on
// stderr, log or no log). Every worker clears the tally at its start.
enum class LineKind { Step, ItemError, Failure };
LineKind KindOfText(ULONG stringId);

struct OperationTally {
  ULONG itemErrors = 0;
  ULONG failures = 0;
  bool Complete() const { return itemErrors == 0 && failures == 0; }
};
void ClearOperationTally();
OperationTally CurrentOperationTally();

// Called with every problem line, on the reporting thread; none by default.
void SetProblemSink(std::function<void(std::string_view line)> sink);

// A text without an id, reported as a line of the given kind.
void ReportProgress(HAB hab, std::string_view text, LineKind kind);

}  // namespace wddesk
