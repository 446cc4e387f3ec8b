// Books joined with "+" on arbitrary pairs of books: whatever two libraries
// parse, the joined one has unique panel ids, every text line still splits,
// every link lands on a panel of it, and its keys panel exists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "help_library_checks.h"
#include "book_join.h"

static bool Parse(std::string_view text, os2::pm::HelpLibrary& book) {
  os2::pm::HelpLibraryError error;
  return os2::pm::ParseHelpLibrary(text, book, error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\f');  // a form feed parts the two books
  if (split == std::string_view::npos) return 0;
  os2::pm::HelpLibrary first, second;
  if (!Parse(input.substr(0, split), first) || !Parse(input.substr(split + 1), second)) return 0;
  const size_t panels = first.panels.size() + second.panels.size();
  const os2::pm::HelpLibrary joined = book_viewer::JoinBooks({first, second});
  if (joined.panels.size() != panels) std::abort();
  std::set<USHORT> ids;
  for (const auto& panel : joined.panels)
    if (panel.id == 0 || !ids.insert(panel.id).second) std::abort();
  fuzz::CheckKeysPanelAndLinks(joined, ids);
  return 0;
}
