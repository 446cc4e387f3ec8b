// The installer's response file comes from the user. Any text must be read
// without failing, and reading it twice must give the same options (the
// last line for a key wins).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "response_file.h"

namespace {
bool Same(const wdsetup::InstallOptions& a, const wdsetup::InstallOptions& b) {
  return a.copyFiles == b.copyFiles && a.buildObjects == b.buildObjects && a.workplaceManager == b.workplaceManager &&
         a.objectManager == b.objectManager && a.objectEditor == b.objectEditor &&
         a.onlineReference == b.onlineReference;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  wdsetup::InstallOptions once;
  wdsetup::ApplyResponseText(text, once);
  wdsetup::InstallOptions twice = once;
  wdsetup::ApplyResponseText(text, twice);
  if (!Same(once, twice)) std::abort();
  return 0;
}
