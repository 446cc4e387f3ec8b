// What the rest of the layer may ask of the open-file table (files.cpp).
#pragma once

#include <filesystem>

#include "os2def.h"

namespace os2::dos {

// The host path of the file or directory an open handle refers to; 0, or
// ERROR_INVALID_HANDLE (6) for a handle that is not open or names a device.
APIRET HostPathOfHandle(HFILE file, std::filesystem::path& host);

}  // namespace os2::dos
