#include "test_prefix.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dos/paths.h"
#include "dos/state.h"

namespace os2::test {
namespace fs = std::filesystem;

static fs::path MakeTemporaryDirectory() {
  fs::path base = fs::temp_directory_path();
  std::string pattern = (base / "wendaro-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

static void Reload() {
  dos::ReloadSystem();
  dos::ResetCurrentDirectories();
}

TestPrefix::TestPrefix() : dir_(MakeTemporaryDirectory()) {
  if (const char* previous = std::getenv("OS2_PREFIX")) {
    previousPrefix_ = previous;
    hadPreviousPrefix_ = true;
  }
  ::setenv("OS2_PREFIX", dir_.c_str(), 1);
  dos::SystemConfig config = dos::DefaultSystemConfig(dir_);
  fs::create_directories(config.drives['C'].hostDir);
  dos::SaveSystemConfig(dir_, config);
  Reload();
}

TestPrefix::~TestPrefix() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
  if (hadPreviousPrefix_)
    ::setenv("OS2_PREFIX", previousPrefix_.c_str(), 1);
  else
    ::unsetenv("OS2_PREFIX");
  Reload();
}

fs::path TestPrefix::DriveDir(char letter) const {
  dos::SystemConfig config;
  dos::LoadSystemConfig(dir_, config);
  const dos::DriveConfig* drive = config.Drive(letter);
  return drive ? drive->hostDir : fs::path();
}

void TestPrefix::AddDrive(char letter, dos::FileSystemType type) {
  Configure([&](dos::SystemConfig& config) {
    dos::DriveConfig drive;
    drive.hostDir = dir_ / "drives" / std::string(1, letter);
    drive.type = type;
    fs::create_directories(drive.hostDir);
    config.drives[letter] = drive;
  });
}

void TestPrefix::Configure(const std::function<void(dos::SystemConfig&)>& change) {
  dos::SystemConfig config;
  dos::LoadSystemConfig(dir_, config);
  change(config);
  dos::SaveSystemConfig(dir_, config);
  Reload();
}

void TestPrefix::WriteHostFile(const fs::path& relative, std::string_view contents) const {
  fs::path path = dir_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string TestPrefix::ReadHostFile(const fs::path& relative) const {
  std::ifstream in(dir_ / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace os2::test
