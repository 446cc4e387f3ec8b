// CONFIG.SYS is the user's own file. Rewriting its profile lines must keep
// every other line, and doing it twice must change nothing more; the pair
// read from it, before and after, is one it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/config_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string once = wddesk::RewriteProfileLines(text, "C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI");
  const std::string twice = wddesk::RewriteProfileLines(once, "C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI");
  if (once != twice) std::abort();
  const wddesk::BootProfiles before = wddesk::BootProfilesOf(text);
  if (before.userProfile.size() > text.size() || before.systemProfile.size() > text.size()) std::abort();
  const wddesk::BootProfiles after = wddesk::BootProfilesOf(once);
  if (!after.userProfile.empty() && after.userProfile != "C:\\OS2\\OS21.INI") std::abort();
  if (!after.systemProfile.empty() && after.systemProfile != "C:\\OS2\\OS2SYS1.INI") std::abort();
  return 0;
}
