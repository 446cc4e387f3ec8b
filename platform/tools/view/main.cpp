// VIEW, the emulated system's book viewer: `view BOOK [TOPIC]` shows BOOK
// (a .INF book in the help library format, found as book_search.h says) in
// the help window, at the first panel TOPIC matches. Started as
// C:\OS2\VIEW.EXE by program objects and os2ctl run. Exit code 0 once the
// help window is closed; 1 without a system or a display, or when the book
// cannot be found or read.
#include <cstdio>
#include <string>

#include "dos/codepage.h"
#include "dos/prefix.h"
#include "pm/session.h"
#include "viewer.h"

// The words after BOOK, as one text in UTF-8 (the book's own encoding).
static std::string TopicOf(int argc, char** argv) {
  std::string topic;
  for (int i = 2; i < argc; ++i) topic += (topic.empty() ? "" : " ") + std::string(argv[i]);
  return os2::dos::Os2NameToHost(topic, os2::dos::CurrentCodePage()).value_or(topic);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "view: no book is named\nusage: view BOOK[+BOOK...] [TOPIC]\n");
    return 1;
  }
  if (!os2::dos::CurrentSystem()) return 1;  // the reason is on stderr
  os2::pm::WindowSession windows("view");
  if (!windows.ok()) return 1;
  book_viewer::OpenedBook book;
  int exitCode = 1;
  if (book_viewer::OpenBook(argv[1], TopicOf(argc, argv), book)) {
    book_viewer::QuitWhenHelpWindowCloses();
    exitCode = os2::pm::RunMessageLoop();
    WinDestroyHelpInstance(book.helpInstance);
  }
  return exitCode;
}
