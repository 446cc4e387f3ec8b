// The system.conf reader on arbitrary text: it never fails to end, and what
// it took from any text writes out and reads back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "dos/system_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path prefix = "/fuzz/prefix";
  os2::dos::SystemConfig config;
  std::vector<os2::dos::ConfigProblem> problems;
  os2::dos::ParseSystemConfig({reinterpret_cast<const char*>(data), size}, prefix, config, problems);
  for (const os2::dos::ConfigProblem& problem : problems)
    if (problem.line < 1) std::abort();
  if (os2::dos::HasConfigError(problems)) return 0;
  const std::string written = os2::dos::FormatSystemConfig(prefix, config);
  os2::dos::SystemConfig back;
  std::vector<os2::dos::ConfigProblem> again;
  os2::dos::ParseSystemConfig(written, prefix, back, again);
  if (os2::dos::HasConfigError(again) || os2::dos::FormatSystemConfig(prefix, back) != written) std::abort();
  return 0;
}
