// For fuzz targets whose parser reads a file of the emulated system: one
// temporary prefix with drive C for the whole run, and no log written
// whatever the input names as log file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/paths.h"
#include "dos/prefix.h"
#include "engine/progress.h"

namespace fuzz {

inline std::filesystem::path MakeFuzzPrefix() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wendaro-fuzz-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(pattern.data());
  ::setenv("OS2_PREFIX", dir.c_str(), 1);
  os2::dos::SystemConfig config = os2::dos::DefaultSystemConfig(dir);
  std::filesystem::create_directories(config.drives['C'].hostDir);
  os2::dos::SaveSystemConfig(dir, config);
  os2::dos::ReloadSystem();
  os2::dos::ResetCurrentDirectories();
  wddesk::SetLogWriting(wddesk::LogWriting::Off);
  return dir;
}

// Writes the input as a file of drive C (host write: the parser under test
// reads it through the layer).
inline void WriteDriveFile(const std::filesystem::path& prefix, const char* name, const uint8_t* data, size_t size) {
  std::ofstream out(prefix / "drives" / "C" / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz
