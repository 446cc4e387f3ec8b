/*
 * Carries each reported line to the problem count and sink, the log, and the queue of the progress
 * window. The reporting functions differ in how they obtain text and kind, then meet in
 * DeliverLine; a text that cannot be loaded sounds the alarm and is not delivered. The state is
 * process-wide: the window pointer, stop word and log switch are atomics, while the station name,
 * the alarm and the tally with its sink have a mutex each. Callbacks are copied under their lock
 * and called after its release, so a callback can use the functions that take the same lock.
 */
#include "progress.h"

#include <cstdarg>

#include "common/shared_log.h"
#include "common/suite_profile.h"
#include "settings/workplace_settings.h"
#include "strings.h"

namespace wddesk {

namespace {

// Size of the buffer a text is loaded into.
constexpr LONG kLoadedTextSize = 256;

// Not owned here; DeliverLine loads the pointer afresh for each line.
std::atomic<ProgressQueue*> progressWindow{nullptr};
std::atomic<ULONG> stopRequest{0};

std::mutex stationMutex;
std::string stationName;

std::mutex alarmMutex;
std::function<void()> alarm;

// Guards the tally and the sink together, so that CountProblem counts a line and picks up the sink
// in one step.
std::mutex tallyMutex;
OperationTally tally;
std::function<void(std::string_view)> problemSink;

void SoundAlarm() {
  std::function<void()> copy;
  {
    std::lock_guard lock(alarmMutex);
    copy = alarm;
  }
  if (copy) copy();
}

}  // namespace

void ProgressQueue::SetWakeup(std::function<void()> wakeup) {
  std::lock_guard lock(mutex_);
  wakeup_ = std::move(wakeup);
}

void ProgressQueue::Post(ProgressMessage message) {
  std::function<void()> wakeup;
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    wakeup = wakeup_;
  }
  // Runs only after the message is in the queue, so a reader that is woken can find it at once.
  if (wakeup) wakeup();
}

// Does not wait: an empty queue gives nullopt.
std::optional<ProgressMessage> ProgressQueue::Take() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  ProgressMessage message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

std::vector<ProgressMessage> ProgressQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  std::vector<ProgressMessage> all(std::make_move_iterator(messages_.begin()),
                                   std::make_move_iterator(messages_.end()));
  // Moving from the messages leaves their emptied shells in the deque; without this the next call
  // would hand them out again.
  messages_.clear();
  return all;
}

void SetProgressWindow(ProgressQueue* window) { progressWindow.store(window); }
ProgressQueue* ProgressWindow() { return progressWindow.load(); }

void LoadStationName() {
  // Zero-filled, so the name is simply empty if nothing is written into the buffer.
  char buffer[common::kStationNameSize] = {};
  common::StationName(sizeof buffer, buffer);
  SetStationName(buffer);
}

void SetStationName(std::string_view name) {
  std::lock_guard lock(stationMutex);
  // Cut by one character so that the name with its closing zero still fits a buffer of
  // kStationNameSize.
  stationName.assign(name.substr(0, common::kStationNameSize - 1));
}

std::string StationName() {
  std::lock_guard lock(stationMutex);
  return stationName;
}

void SetProgressAlarm(std::function<void()> newAlarm) {
  std::lock_guard lock(alarmMutex);
  alarm = std::move(newAlarm);
}

// Plain loads and stores: the word is written by one thread and read by
// another between steps; the atomic only keeps that free of a data race.
void RequestStop() { stopRequest.store(1, std::memory_order_relaxed); }
void ClearStopRequest() { stopRequest.store(0, std::memory_order_relaxed); }
BOOL StopRequested() { return stopRequest.load(std::memory_order_relaxed) != 0; }

// An id not named here counts as a step. A new failure text must be added to these cases, or the
// tally calls the run complete in spite of it.
LineKind KindOfText(ULONG stringId) {
  switch (stringId) {
    case kStrErrorOnLine:
      return LineKind::ItemError;
    case kStrDiskFull:
    case kStrProgramError:
    case kStrCannotReset:
    case kStrNothingToRestore:
    case kStrNotEnoughMemory:
    case kStrUserResourceNotFound:
    case kStrInvalidUserProfile:
    case kStrResetFailed:
    case kStrProfileNotUsable:
    case kStrSetRefused:
      return LineKind::Failure;
    default:
      return LineKind::Step;
  }
}

void ClearOperationTally() {
  std::lock_guard lock(tallyMutex);
  tally = {};
}

OperationTally CurrentOperationTally() {
  std::lock_guard lock(tallyMutex);
  return tally;
}

void SetProblemSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(tallyMutex);
  problemSink = std::move(sink);
}

static void CountProblem(LineKind kind, std::string_view text) {
  if (kind == LineKind::Step) return;
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(tallyMutex);
    // The conditional yields the counter itself, not a copy, so the increment reaches the tally.
    ++(kind == LineKind::ItemError ? tally.itemErrors : tally.failures);
    sink = problemSink;
  }
  if (sink) sink(text);
}

static std::atomic<LogWriting> logWriting{LogWriting::On};

void SetLogWriting(LogWriting writing) { logWriting = writing; }

static void DeliverLine(const WorkplaceSettings& settings, std::string_view text, LineKind kind) {
  // Comes before the log and window tests, so problems are counted even when the line goes to
  // neither.
  CountProblem(kind, text);
  if (logWriting == LogWriting::On && settings.LogEnabled() && settings.LogFile() && !settings.LogFile()->empty())
    common::WriteLogLine(*settings.LogFile(), StationName(), text, common::kLogLineTimeout);
  // The pointer is loaded once, so the test and the post use the same queue even if the window is
  // changed in between.
  if (ProgressQueue* window = ProgressWindow()) {
    ProgressMessage message{WM_PROGRESS_TEXT, std::string(text)};
    message.text += '\n';
    window->Post(std::move(message));
  }
}

void ReportProgress(const WorkplaceSettings& settings, HAB hab, std::optional<std::string_view> text,
                    ULONG stringId) {
  // A given text goes out as it stands, and the id then serves only to tell its kind.
  if (text) {
    DeliverLine(settings, *text, KindOfText(stringId));
    return;
  }
  char loaded[kLoadedTextSize];
  if (LoadWddeskString(hab, stringId, sizeof loaded, loaded) == 0) {
    SoundAlarm();
    return;
  }
  DeliverLine(settings, loaded, KindOfText(stringId));
}

void ReportProgress(HAB hab, std::optional<std::string_view> text, ULONG stringId) {
  ReportProgress(TheWorkplaceSettings(), hab, text, stringId);
}

void ReportFormatted(const WorkplaceSettings& settings, HAB hab, ULONG stringId, ...) {
  va_list args;
  va_start(args, stringId);
  // The compiler cannot check a text from the string table, so the arguments must match its fields
  // in number and type.
  std::optional<std::string> text = VFormatWddeskString(stringId, args);
  va_end(args);
  if (!text) {
    SoundAlarm();
    return;
  }
  DeliverLine(settings, *text, KindOfText(stringId));
}

void ReportProgress(HAB, std::string_view text, LineKind kind) { DeliverLine(TheWorkplaceSettings(), text, kind); }

}  // namespace wddesk
