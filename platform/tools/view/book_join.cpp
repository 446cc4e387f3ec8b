#include "book_join.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace book_viewer {

namespace {

using os2::pm::HelpLibrary;
using os2::pm::HelpPanel;
using os2::pm::HelpTextPiece;

using Renumbering = std::map<USHORT, USHORT>;

// New ids for the book's panels: its own where free, else the lowest free
// one above the last given; nothing when the ids run out.
std::optional<Renumbering> Renumber(const HelpLibrary& book, std::set<USHORT>& taken) {
  Renumbering ids;
  unsigned next = 1;
  for (const HelpPanel& panel : book.panels) {
    USHORT id = panel.id;
    if (taken.count(id)) {
      while (next <= 0xFFFF && taken.count(static_cast<USHORT>(next))) ++next;
      if (next > 0xFFFF) return std::nullopt;
      id = static_cast<USHORT>(next);
    }
    taken.insert(id);
    ids[panel.id] = id;
  }
  return ids;
}

// A text line again, its links pointing at the new ids ("[" of plain text
// written "[[" as the format wants it).
std::string RelinkedLine(const std::string& line, const Renumbering& ids) {
  const std::optional<std::vector<HelpTextPiece>> pieces = os2::pm::SplitHelpLine(line);
  if (!pieces) return line;  // a library that parsed has none such
  std::string out;
  for (const HelpTextPiece& piece : *pieces) {
    if (piece.link != 0) {
      out += "[" + std::to_string(ids.at(piece.link)) + " " + piece.text + "]";
      continue;
    }
    for (char c : piece.text) out += c == '[' ? std::string("[[") : std::string(1, c);
  }
  return out;
}

void Append(HelpLibrary& joined, HelpLibrary book, const Renumbering& ids) {
  for (HelpPanel& panel : book.panels) {
    panel.id = ids.at(panel.id);
    for (std::string& line : panel.lines) line = RelinkedLine(line, ids);
    joined.panels.push_back(std::move(panel));
  }
  if (joined.keysPanel == 0 && book.keysPanel != 0) joined.keysPanel = ids.at(book.keysPanel);
}

}  // namespace

HelpLibrary JoinBooks(std::vector<HelpLibrary> books) {
  HelpLibrary joined;
  std::set<USHORT> taken;
  for (HelpLibrary& book : books) {
    std::optional<Renumbering> ids = Renumber(book, taken);
    if (!ids) break;
    Append(joined, std::move(book), *ids);
  }
  return joined;
}

}  // namespace book_viewer
