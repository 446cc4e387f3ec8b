// The printer devices PRN and LPT1 (also "PRN:", "\DEV\LPT1" ..., any
// case). There is no printer: bytes written or copied to either device are
// appended unchanged to one host file, `printer =` of system.conf, by
// default <prefix>/printer/LPT1.PRN (made when missing). A device open
// writes only; reading it is ERROR_ACCESS_DENIED.
#pragma once

#include <filesystem>
#include <string_view>

#include "host_files.h"
#include "os2def.h"

namespace os2::dos {

bool IsPrinterDevice(std::string_view name);
std::filesystem::path PrinterHostFile();
// A descriptor that appends to the printer file.
APIRET OpenPrinter(UniqueFd& fd);
// Appends a host file's bytes to the printer file.
APIRET PrintHostFile(const std::filesystem::path& source);

}  // namespace os2::dos
