#include "viewer.h"

#include <QApplication>
#include <QDialog>
#include <cstdio>

#include "book_search.h"
#include "dos/codepage.h"
#include "pm/help_library.h"

namespace book_viewer {

namespace {

constexpr char kCaption[] = "VIEW";

// An OS/2 name as a terminal and a window show it (UTF-8).
std::string Shown(std::string_view os2Text) {
  return os2::dos::Os2NameToHost(os2Text, os2::dos::CurrentCodePage()).value_or(std::string(os2Text));
}

bool Refuse(const std::string& reason) {
  std::fprintf(stderr, "view: %s\n", reason.c_str());
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, reason.c_str(), kCaption, kBoxNoBook, MB_OK | MB_ERROR | MB_MOVEABLE);
  return false;
}

void NameTheOthers(const std::vector<std::string>& names) {
  for (size_t i = 1; i < names.size(); ++i)
    std::fprintf(stderr, "view: %s: only the first book is shown\n", Shown(names[i]).c_str());
}

std::string WhereLooked(std::string_view name) {
  return IsBareName(name) ? " in the current directory, along BOOKSHELF or along HELP" : "";
}

std::string TitleOf(const os2::pm::HelpLibrary& book, const std::string& path) {
  if (!book.panels.empty()) return book.panels.front().title;
  return Shown(path.substr(path.find_last_of('\\') + 1));
}

ULONG Show(HWND instance, const os2::pm::HelpLibrary& book, USHORT panel) {
  if (panel != 0)
    return static_cast<ULONG>(WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMSHORT(panel), MPFROMLONG(HM_RESOURCEID)));
  if (WinSendMsg(instance, HM_HELP_CONTENTS, MPVOID, MPVOID) == 0) return 0;
  if (book.panels.empty()) return HMERR_CONTENT_NOT_FOUND;
  return Show(instance, book, book.panels.front().id);
}

}  // namespace

bool OpenBook(std::string_view books, std::string_view topic, OpenedBook& opened) {
  const std::vector<std::string> names = SplitBookNames(books);
  if (names.empty()) return Refuse("no book is named");
  NameTheOthers(names);
  opened.path = FindBook(names.front());
  if (opened.path.empty())
    return Refuse("the book " + Shown(names.front()) + " cannot be found" + WhereLooked(names.front()));
  os2::pm::HelpLibrary book;
  os2::pm::HelpLibraryError error;
  if (os2::pm::LoadHelpLibrary(opened.path, book, error) != 0)
    return Refuse("the book " + Shown(opened.path) + " cannot be read" +
                  (error.line > 0 ? ": line " + std::to_string(error.line) + ": " + error.reason : std::string()));
  const std::string title = TitleOf(book, opened.path);
  HELPINIT init;
  init.pszHelpLibraryName = opened.path.c_str();
  init.pszHelpWindowTitle = title.c_str();
  opened.helpInstance = WinCreateHelpInstance(0, &init);
  if (opened.helpInstance == NULLHANDLE) return Refuse("the book " + Shown(opened.path) + " cannot be read");
  opened.topicPanel = FindTopic(book, topic);
  if (!topic.empty() && opened.topicPanel == 0)
    std::fprintf(stderr, "view: %s: no such topic in %s\n", std::string(topic).c_str(), Shown(opened.path).c_str());
  if (Show(opened.helpInstance, book, opened.topicPanel) != 0) {
    WinDestroyHelpInstance(opened.helpInstance);
    opened.helpInstance = NULLHANDLE;
    return Refuse("the book " + Shown(opened.path) + " has no panel to show");
  }
  return true;
}

void QuitWhenHelpWindowCloses() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && window->objectName() == QLatin1String("help"))
      QObject::connect(dialog, &QDialog::finished, qApp, &QCoreApplication::quit);
}

}  // namespace book_viewer
