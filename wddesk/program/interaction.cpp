/*
 * Answers an operation's questions when there is no window to put them in. UnattendedInteraction
 * turns a message box into a log line and agrees, while WindowlessInteraction passes a box or
 * dialog it cannot show to NotBuilt, which writes it to stderr and sets a flag, and then declines.
 * ShowMessage stands in front of any Interaction and settles text, alarm and style before the box
 * is asked for.
 */
#include "interaction.h"

#include <cstdio>

#include "engine/progress.h"
#include "engine/strings.h"

namespace wddesk {

// The low four bits hold the button set. Icon and movable bits must go before a comparison, or
// MB_YESNO | MB_WARNING would not equal MB_YESNO.
static ULONG Buttons(ULONG style) { return style & 0x000F; }

// --- Unattended --------------------------------------------------------------------

// An error box tells why the operation stops; a question is answered Yes
// and is only a step of the log.
ULONG UnattendedInteraction::MessageBox(std::optional<std::string_view>, std::string_view text, ULONG style) {
  ReportProgress(hab_, text, (style & MB_ERROR) ? LineKind::Failure : LineKind::Step);
  if (Buttons(style) == MB_YESNO) return MBID_YES;
  if (Buttons(style) == MB_CANCEL) return MBID_CANCEL;
  return MBID_OK;
}

// --- Until the windows exist ---------------------------------------------------------

// Message box texts break lines on CR and LF; one line reads better on a terminal.
static std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    line += c == '\n' ? ' ' : c;
  }
  return line;
}

// Each text is copied into a string first, because a string_view need not end in the zero byte
// that %s relies on.
void SendProblemsToStderr() {
  SetProblemSink([](std::string_view text) {
    const std::string line = OneLine(text);
    std::fprintf(stderr, "wddesk: %s\n", line.c_str());
  });
}

void WindowlessInteraction::NotBuilt(std::string_view what, std::string_view detail) {
  neededWindows_ = TRUE;
  std::fprintf(stderr, "wddesk: windows are not built yet: the %.*s cannot be shown", static_cast<int>(what.size()),
               what.data());
  if (!detail.empty()) {
    const std::string line = OneLine(detail);
    std::fprintf(stderr, " (%s)", line.c_str());
  }
  std::fprintf(stderr, ".\n");
}

ULONG WindowlessInteraction::MessageBox(std::optional<std::string_view>, std::string_view text, ULONG style) {
  NotBuilt("message box", text);
  // No makes Confirm in starters.cpp return FALSE, so the starter that asked goes no further.
  if (Buttons(style) == MB_YESNO) return MBID_NO;
  if (Buttons(style) == MB_CANCEL) return MBID_CANCEL;
  return MBID_OK;
}

ProgressQueue* WindowlessInteraction::OpenProgressWindow() {
  NotBuilt("progress window");
  return nullptr;
}

void WindowlessInteraction::RunProgressWindow(ProgressQueue&) {}

BOOL WindowlessInteraction::RunResetDialog(RunState&) {
  NotBuilt("reset dialog");
  return FALSE;
}

BOOL WindowlessInteraction::RunCreateDialog(RunState&) {
  NotBuilt("create workplace dialog");
  return FALSE;
}

std::optional<std::string> WindowlessInteraction::AskWorkplaceName(std::string_view defaultName) {
  NotBuilt("workplace name dialog", defaultName);
  return std::nullopt;
}

void WindowlessInteraction::ShowProductInformation(std::string_view versionLine) {
  NotBuilt("product information box", versionLine);
}

BOOL WindowlessInteraction::RunMainWindow(HAB) {
  NotBuilt("main window", "run one operation unattended instead, e.g. wddesk /BACKUP /NOPROMPT");
  return FALSE;
}

// --- ShowMessage -----------------------------------------------------------------------

ULONG ShowMessage(Interaction& ui, std::optional<std::string_view> caption, std::optional<std::string_view> text,
                  ULONG stringId, ULONG /*helpId*/, ULONG style, LONG alarm) {
  char loaded[256] = {};
  if (!text) {
    // A length of 0 means there is no text to show. MBID_ERROR differs from MBID_YES, so a caller
    // waiting for consent takes it as a refusal.
    if (LoadWddeskString(0, stringId, sizeof loaded, loaded) == 0) {
      ui.Alarm(WA_ERROR);
      return MBID_ERROR;
    }
    text = loaded;
  }
  if (alarm != kNoAlarm) ui.Alarm(alarm);
  // An empty caption counts too: the test is whether one was given, not whether it has characters.
  if (caption) style |= MB_MOVEABLE;
  return ui.MessageBox(caption, *text, style);
}

}  // namespace wddesk
