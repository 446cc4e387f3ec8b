// Setup strings come from resource files, object make files and other
// programs. Splitting one must stay inside it and give settings whose keys
// and values are pieces of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wps/setup_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view setup(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  for (const auto& setting : os2::wps::ParseSetupString(setup)) total += setting.key.size() + setting.value.size();
  if (total > setup.size()) std::abort();
  os2::wps::FindSetupValue(setup, "OBJECTID");
  os2::wps::IconViewAttributes(setup);
  os2::wps::TreeViewAttributes(setup);
  os2::wps::DetailsViewAttributes(setup);
  return 0;
}
