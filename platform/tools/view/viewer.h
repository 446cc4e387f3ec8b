// VIEW's work: a book opened in the help window of a help instance of its
// own. "A+B" names several books; only the first is opened (the books of
// the suite all number their panels from 1, so joining them would mean
// renumbering every panel and link), and the others are named on stderr.
#pragma once

#include <string>
#include <string_view>

#include "pm/pmwin.h"

namespace book_viewer {

inline constexpr ULONG kBoxNoBook = 200;  // the book cannot be found or read

struct OpenedBook {
  HWND helpInstance = NULLHANDLE;  // valid until WinDestroyHelpInstance
  std::string path;                // the book's full OS/2 path
  USHORT topicPanel = 0;           // the panel TOPIC found; 0: none asked or found
};

// Shows the first book of `books` in the help window: the first panel that
// matches `topic` (UTF-8; empty: none), else the contents, else the book's
// first panel. False when it cannot be found or read: a line on stderr and
// a box name it.
bool OpenBook(std::string_view books, std::string_view topic, OpenedBook& opened);

// Ends the message loop once the help window is closed (VIEW's one help
// instance has the process's only one).
void QuitWhenHelpWindowCloses();

}  // namespace book_viewer
