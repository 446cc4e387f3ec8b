// WinAlarm and what the layer records of alarms and boxes.
#include <QApplication>
#include <QMetaObject>
#include <mutex>

#include "pm/pm_internal.h"
#include "pm/recording.h"
#include "pm/session.h"
#include "prf/prf.h"

namespace os2::pm {

namespace {

std::mutex recordMutex;
std::vector<ULONG> alarms;
ULONG sounded = 0;
std::vector<BoxRecord> boxes;
BoxAnswerer answerer;

// The user's choice in the control panel; a missing entry means sounds on.
bool BeepsWanted() { return PrfQueryProfileInt(HINI_USERPROFILE, "PM_ControlPanel", "Beep", 1) != 0; }

}  // namespace

std::vector<ULONG> RecordedAlarms() {
  std::lock_guard lock(recordMutex);
  return alarms;
}

ULONG SoundedAlarms() {
  std::lock_guard lock(recordMutex);
  return sounded;
}

void ClearRecordedAlarms() {
  std::lock_guard lock(recordMutex);
  alarms.clear();
  sounded = 0;
}

std::vector<BoxRecord> RecordedBoxes() {
  std::lock_guard lock(recordMutex);
  return boxes;
}

void ClearRecordedBoxes() {
  std::lock_guard lock(recordMutex);
  boxes.clear();
}

void SetBoxAnswerer(BoxAnswerer newAnswerer) {
  std::lock_guard lock(recordMutex);
  answerer = std::move(newAnswerer);
}

namespace internal {

size_t RecordBox(BoxRecord box) {
  std::lock_guard lock(recordMutex);
  boxes.push_back(std::move(box));
  return boxes.size() - 1;
}

void RecordBoxResult(size_t index, ULONG result) {
  std::lock_guard lock(recordMutex);
  if (index < boxes.size()) boxes[index].result = result;
}

std::optional<ULONG> AnswerBox(size_t index) {
  BoxAnswerer current;
  BoxRecord box;
  {
    std::lock_guard lock(recordMutex);
    if (!answerer || index >= boxes.size()) return std::nullopt;
    current = answerer;
    box = boxes[index];
  }
  return current(box);
}

}  // namespace internal

}  // namespace os2::pm

BOOL WinAlarm(HWND, ULONG style) {
  using namespace os2::pm;
  {
    std::lock_guard lock(recordMutex);
    alarms.push_back(style);
  }
  if (!WindowSessionOpen() || EndRequested() || !BeepsWanted()) return TRUE;
  {
    std::lock_guard lock(recordMutex);
    ++sounded;
  }
  if (internal::OnMainThread()) {
    QApplication::beep();
  } else {
    QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
  }
  return TRUE;
}
