#include "provision.h"

#include <system_error>

#include "os2err.h"
#include "prefix.h"

namespace os2::dos {
namespace fs = std::filesystem;

APIRET ProvisionPrefix(const fs::path& prefix) {
  std::error_code ec;
  SystemConfig config;
  if (LoadSystemConfig(prefix, config) != NO_ERROR) {
    config = DefaultSystemConfig(prefix);
    if (APIRET rc = SaveSystemConfig(prefix, config)) return rc;
  }
  for (const auto& [letter, drive] : config.drives) fs::create_directories(drive.hostDir, ec);
  return NO_ERROR;
}

}  // namespace os2::dos
