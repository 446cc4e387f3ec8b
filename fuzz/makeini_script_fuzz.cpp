// Resource scripts for MAKEINI come from users and from the object editor;
// building a profile from any of them must stay inside the script.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_prefix.h"
#include "prf/makeini.h"

static std::filesystem::path prefix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prefix = fuzz::MakeFuzzPrefix();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteDriveFile(prefix, "INPUT.RC", data, size);
  std::filesystem::remove(prefix / "drives" / "C" / "OUT.INI");
  os2::prf::BuildProfileFromScript("C:\\OUT.INI", "C:\\INPUT.RC");
  return 0;
}
