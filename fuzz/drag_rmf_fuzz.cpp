// Rendering mechanism and format strings of drag items from other programs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wps/drag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rmf(reinterpret_cast<const char*>(data), size);
  RmfOffers(rmf, "DRM_OBJECT", "DRF_OBJECT");
  RmfOffers(rmf, "", "DRF_TEXT");
  return 0;
}
