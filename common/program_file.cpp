#include "program_file.h"

#include <cstdlib>

namespace common {

std::filesystem::path ProgramFile(const char* launcherVariable) {
  std::error_code ec;
  if (const char* named = std::getenv(launcherVariable); named && *named) {
    std::filesystem::path program = std::filesystem::absolute(named, ec);
    return ec ? std::filesystem::path() : program;
  }
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

}  // namespace common
