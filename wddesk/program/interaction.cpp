#include "interaction.h"

#include "engine/progress.h"
#include "engine/strings.h"

namespace wddesk {

static ULONG Buttons(ULONG style) { return style & 0x000F; }

// --- Unattended --------------------------------------------------------------------

ULONG UnattendedInteraction::MessageBox(std::optional<std::string_view>, std::string_view text, ULONG, ULONG,
                                        ULONG style) {
  // An error box tells why the operation stops; a question is answered Yes
  // and is only a step of the log.
  ReportProgress(hab_, text, (style & MB_ERROR) ? LineKind::Failure : LineKind::Step);
  if (Buttons(style) == MB_YESNO) return MBID_YES;
  if (Buttons(style) == MB_CANCEL) return MBID_CANCEL;
  return MBID_OK;
}

// --- Problems on stderr ---------------------------------------------------------------

// Message box texts break lines on CR and LF; one line reads better on a terminal.
static std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    line += c == '\n' ? ' ' : c;
  }
  return line;
}

void SendProblemsToStderr() {
  SetProblemSink([](std::string_view text) {
    const std::string line = OneLine(text);
    std::fprintf(stderr, "wddesk: %s\n", line.c_str());
  });
}

// --- ShowMessage -----------------------------------------------------------------------

ULONG ShowMessage(Interaction& ui, std::optional<std::string_view> caption, std::optional<std::string_view> text,
                  ULONG stringId, ULONG helpId, ULONG style, LONG alarm) {
  char loaded[256] = {};
  if (!text) {
    if (LoadWddeskString(0, stringId, sizeof loaded, loaded) == 0) {
      ui.Alarm(WA_ERROR);
      return MBID_ERROR;
    }
    text = loaded;
  }
  if (alarm != kNoAlarm) ui.Alarm(alarm);
  if (caption) style |= MB_MOVEABLE;
  return ui.MessageBox(caption, *text, stringId, helpId, style);
}

}  // namespace wddesk
