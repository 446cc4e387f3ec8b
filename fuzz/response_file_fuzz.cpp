// Response files are written by users and other programs; reading one must
// stay inside its lines whatever they hold.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/response_file.h"
#include "fuzz_prefix.h"
#include "settings/workplace_settings.h"

static std::filesystem::path prefix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prefix = fuzz::MakeFuzzPrefix();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDriveFile(prefix, "INPUT.RSP", data, size);
  wddesk::TheWorkplaceSettings() = wddesk::WorkplaceSettings{};
  wddesk::ReadResponseFile(0, "C:\\INPUT.RSP");
  return 0;
}
