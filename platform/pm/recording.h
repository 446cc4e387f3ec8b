// What the window layer records of a run, so that tests can check what a
// user would have heard and seen, and answer boxes without a person:
// every WinAlarm kind and every WinMessageBox. Any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/os2def.h"

namespace os2::pm {

// Every WinAlarm style since the start (or the last clear), in order, and
// how many of them beeped (none without a session, after the end of the
// run was requested, or when the user turned beeps off).
std::vector<ULONG> RecordedAlarms();
ULONG SoundedAlarms();
void ClearRecordedAlarms();

struct BoxRecord {
  ULONG id = 0;
  std::string caption;  // the title shown
  std::string text;     // as given (CR and LF included)
  ULONG style = 0;
  ULONG result = 0;     // 0 while the box is open
};
// Every WinMessageBox since the start (or the last clear), in order.
std::vector<BoxRecord> RecordedBoxes();
void ClearRecordedBoxes();

// When set, each box, once shown, is offered to the answerer (result still
// 0); a result it gives is pressed as if by the user, on the next turn of the
// box's own loop. std::nullopt leaves the box to the user (or to a test that
// clicks the button named after the result). nullptr removes the answerer.
using BoxAnswerer = std::function<std::optional<ULONG>(const BoxRecord& box)>;
void SetBoxAnswerer(BoxAnswerer answerer);

}  // namespace os2::pm
