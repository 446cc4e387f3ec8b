// The INI parser on arbitrary bytes: it never reads outside them, and what
// it accepts writes back to a file that reads as the same profile.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "prf/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  os2::prf::IniFile ini;
  if (!os2::prf::IniFile::Parse({reinterpret_cast<const std::byte*>(data), size}, ini)) return 0;
  auto bytes = ini.Serialize();
  if (!bytes) return 0;
  os2::prf::IniFile again;
  if (!os2::prf::IniFile::Parse(*bytes, again)) std::abort();
  if (again.Serialize() != bytes) std::abort();
  return 0;
}
