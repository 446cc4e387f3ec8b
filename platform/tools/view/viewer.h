// VIEW's work: a book opened in the help window of a help instance of its
// own. "A+B" names several books, shown as one (book_join.h); each must be
// found and read, or nothing is shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pm/pmwin.h"

namespace book_viewer {

inline constexpr ULONG kBoxNoBook = 200;  // the book cannot be found or read

struct OpenedBook {
  HWND helpInstance = NULLHANDLE;  // valid until WinDestroyHelpInstance
  std::vector<std::string> paths;  // the books' full OS/2 paths, as named
  USHORT topicPanel = 0;           // the panel TOPIC found; 0: none asked or found
};

// Shows the books of `books` in the help window: the first panel that
// matches `topic` (UTF-8; empty: none), else the contents, else the first
// panel. False when a book cannot be found or read: a line on stderr and a
// box name it.
bool OpenBook(std::string_view books, std::string_view topic, OpenedBook& opened);

// Ends the message loop once the help window is closed (VIEW's one help
// instance has the process's only one).
void QuitWhenHelpWindowCloses();

}  // namespace book_viewer
