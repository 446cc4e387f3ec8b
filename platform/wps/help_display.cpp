#include "help_display.h"

#include <atomic>

namespace os2::wps {
namespace {
std::atomic<HelpDisplay> installed{nullptr};
}

void SetHelpDisplay(HelpDisplay display) { installed = display; }

BOOL DisplayHelp(ULONG panel, const std::string& library) {
  HelpDisplay display = installed;
  return display ? display(panel, library) : TRUE;
}

}  // namespace os2::wps
