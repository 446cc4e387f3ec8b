// Shared inside os2pm only: the handle table behind WinPostMsg and
// WinSendMsg, the main-thread test, the end-of-run hooks of boxes and
// dialogs, and the help manager's entry for F1.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "pm/recording.h"
#include "pm/windows.h"

class QObject;

namespace os2::pm::internal {

bool OnMainThread();  // false without a session too

// A handle that names no widget (a help instance); its handler gets the
// messages sent and posted to it.
HWND RegisterObjectHandle(MessageHandler handler);
void ReleaseHandle(HWND handle);

// The owner of a top-level window: the window of its parent widget.
QWidget* OwnerOf(QWidget* window);

// The session's object on the main thread that posted messages go through.
// Made and destroyed with the session.
void StartDispatcher();
void StopDispatcher();

// The shell layer's window positions (WinStoreWindowPos) answered by the
// session's windows while it is open.
void StartWindowPositions();
void StopWindowPositions();

// The help instance answering for a window (its own or an owner's).
HWND HelpInstanceFor(QWidget* window);
// Destroys the instances left when the session closes: their windows
// cannot outlive the application.
void DestroyHelpInstances();

// The box records (recording.h): a new box, its result, and the
// answerer's say on it.
size_t RecordBox(BoxRecord box);
void RecordBoxResult(size_t index, ULONG result);
std::optional<ULONG> AnswerBox(size_t index);

}  // namespace os2::pm::internal
