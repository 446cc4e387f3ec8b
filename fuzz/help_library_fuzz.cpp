// The help library parser on arbitrary text: it never reads outside it, and
// what it accepts holds only what the help window can show: unique panel
// ids, a keys panel that exists, text lines that split, links that land.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "help_library_checks.h"
#include "pm/help_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  os2::pm::HelpLibrary library;
  os2::pm::HelpLibraryError error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!os2::pm::ParseHelpLibrary(text, library, error)) {
    if (error.line < 1 || error.reason.empty()) std::abort();
    return 0;
  }
  std::set<USHORT> ids;
  for (const auto& panel : library.panels)
    if (panel.id == 0 || !ids.insert(panel.id).second || panel.level < 0 || panel.level > 6 || panel.title.empty())
      std::abort();
  fuzz::CheckKeysPanelAndLinks(library, ids);
  return 0;
}
