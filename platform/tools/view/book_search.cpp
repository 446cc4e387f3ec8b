#include "book_search.h"

#include <QString>

#include "dos/dos.h"
#include "dos/paths.h"

namespace book_viewer {

namespace {

constexpr std::string_view kBookExtension = ".INF";

bool HasExtension(std::string_view name) {
  const size_t start = name.find_last_of(":\\/");
  const std::string_view last = start == std::string_view::npos ? name : name.substr(start + 1);
  return last.find('.') != std::string_view::npos;
}

// The full path of an existing file, else empty.
std::string ExistingFile(std::string_view path) {
  os2::dos::ResolvedPath found;
  if (os2::dos::ResolvePath(path, found) != NO_ERROR || !found.exists || found.isDirectory) return {};
  return found.Os2Path();
}

std::vector<std::string> SearchDirectories() {
  std::vector<std::string> directories{"."};
  for (const char* variable : {"BOOKSHELF", "HELP"}) {
    std::string list;
    if (DosScanEnv(variable, &list) != NO_ERROR) continue;
    for (std::string& directory : os2::dos::SplitPathList(list)) directories.push_back(std::move(directory));
  }
  return directories;
}

bool Contains(const std::string& text, const QString& topic) {
  return QString::fromStdString(text).contains(topic, Qt::CaseInsensitive);
}

}  // namespace

std::vector<std::string> SplitBookNames(std::string_view books) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= books.size()) {
    size_t plus = books.find('+', start);
    if (plus == std::string_view::npos) plus = books.size();
    if (plus > start) names.emplace_back(books.substr(start, plus - start));
    start = plus + 1;
  }
  return names;
}

bool IsBareName(std::string_view name) { return name.find_first_of(":\\/") == std::string_view::npos; }

std::string FindBook(std::string_view name) {
  if (name.empty()) return {};
  std::string file(name);
  if (!HasExtension(file)) file += kBookExtension;
  if (!IsBareName(file)) return ExistingFile(file);
  for (const std::string& directory : SearchDirectories())
    if (std::string found = ExistingFile(os2::dos::JoinPath(directory, file)); !found.empty()) return found;
  return {};
}

USHORT FindTopic(const os2::pm::HelpLibrary& book, std::string_view topic) {
  const QString wanted = QString::fromUtf8(topic.data(), static_cast<qsizetype>(topic.size())).trimmed();
  if (wanted.isEmpty()) return 0;
  for (const os2::pm::HelpPanel& panel : book.panels)
    for (const std::string& term : panel.indexTerms)
      if (Contains(term, wanted)) return panel.id;
  for (const os2::pm::HelpPanel& panel : book.panels)
    if (Contains(panel.title, wanted)) return panel.id;
  return 0;
}

}  // namespace book_viewer
