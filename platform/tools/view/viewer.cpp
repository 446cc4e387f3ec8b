#include "viewer.h"

#include <QApplication>
#include <QDialog>
#include <cctype>
#include <cstdio>

#include "book_join.h"
#include "book_search.h"
#include "dos/codepage.h"
#include "pm/help_library.h"
#include "pm/windows.h"

namespace book_viewer {

namespace {

constexpr char kCaption[] = "VIEW";

// An OS/2 name as a terminal and a window show it (UTF-8).
std::string Shown(std::string_view os2Text) {
  return os2::dos::Os2NameToHost(os2Text, os2::dos::CurrentCodePage()).value_or(std::string(os2Text));
}

// The reason on stderr, and as a sentence in the box.
bool Refuse(const std::string& reason) {
  std::fprintf(stderr, "view: %s\n", reason.c_str());
  std::string sentence = reason + ".";
  sentence.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence.front())));
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, sentence.c_str(), kCaption, kBoxNoBook, MB_OK | MB_ERROR | MB_MOVEABLE);
  return false;
}

std::string WhereLooked(std::string_view name) {
  return IsBareName(name) ? " in the current directory, along BOOKSHELF or along HELP" : "";
}

// Finds and reads one book; false (after the refusal) when it cannot.
bool ReadBook(const std::string& name, std::string& path, os2::pm::HelpLibrary& book) {
  path = FindBook(name);
  if (path.empty()) return Refuse("the book " + Shown(name) + " cannot be found" + WhereLooked(name));
  os2::pm::HelpLibraryError error;
  if (os2::pm::LoadHelpLibrary(path, book, error) == 0) return true;
  return Refuse("the book " + Shown(path) + " cannot be read" +
                (error.line > 0 ? ": line " + std::to_string(error.line) + ": " + error.reason : std::string()));
}

std::string TitleOf(const os2::pm::HelpLibrary& book, const std::string& path) {
  if (!book.panels.empty()) return book.panels.front().title;
  return Shown(path.substr(path.find_last_of('\\') + 1));
}

// The topic's panel, else the contents, else the first panel.
ULONG Show(HWND instance, USHORT topicPanel, USHORT firstPanel) {
  if (topicPanel != 0)
    return static_cast<ULONG>(
        WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(topicPanel), MPFROMLONG(HM_RESOURCEID)));
  if (WinSendMsg(instance, HM_HELP_CONTENTS, MPVOID, MPVOID) == 0) return 0;
  if (firstPanel == 0) return HMERR_CONTENT_NOT_FOUND;
  return Show(instance, firstPanel, 0);
}

}  // namespace

bool OpenBook(std::string_view books, std::string_view topic, OpenedBook& opened) {
  const std::vector<std::string> names = SplitBookNames(books);
  if (names.empty()) return Refuse("no book is named");
  std::vector<os2::pm::HelpLibrary> read(names.size());
  opened.paths.assign(names.size(), {});
  for (size_t i = 0; i < names.size(); ++i)
    if (!ReadBook(names[i], opened.paths[i], read[i])) return false;
  const std::string title = TitleOf(read.front(), opened.paths.front());
  os2::pm::HelpLibrary book = JoinBooks(std::move(read));
  opened.topicPanel = FindTopic(book, topic);
  if (!topic.empty() && opened.topicPanel == 0)
    std::fprintf(stderr, "view: %s: no such topic in %s\n", std::string(topic).c_str(),
                 Shown(std::string(books)).c_str());
  const USHORT firstPanel = book.panels.empty() ? 0 : book.panels.front().id;
  HELPINIT init;
  init.pszHelpWindowTitle = title.c_str();
  opened.helpInstance = os2::pm::CreateHelpInstanceFor(std::move(book), &init);
  if (opened.helpInstance == NULLHANDLE) return Refuse("the books " + Shown(std::string(books)) + " cannot be shown");
  if (Show(opened.helpInstance, opened.topicPanel, firstPanel) != 0) {
    WinDestroyHelpInstance(opened.helpInstance);
    opened.helpInstance = NULLHANDLE;
    return Refuse("the book " + Shown(opened.paths.front()) + " has no panel to show");
  }
  return true;
}

void QuitWhenHelpWindowCloses() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && window->objectName() == QLatin1String("help"))
      QObject::connect(dialog, &QDialog::finished, qApp, &QCoreApplication::quit);
}

}  // namespace book_viewer
