#include "prefix.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "atomic_file.h"
#include "codepage.h"
#include "error_names.h"
#include "os2err.h"
#include "provision.h"
#include "system_conf.h"

namespace os2::dos {
namespace fs = std::filesystem;

const char* FileSystemName(FileSystemType type) {
  switch (type) {
    case FileSystemType::FAT: return "FAT";
    case FileSystemType::JFS: return "JFS";
    case FileSystemType::HPFS: break;
  }
  return "HPFS";
}

std::optional<FileSystemType> ParseFileSystemName(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "HPFS") return FileSystemType::HPFS;
  if (upper == "FAT") return FileSystemType::FAT;
  if (upper == "JFS") return FileSystemType::JFS;
  return std::nullopt;
}

// HPFS allocates sectors, JFS blocks, FAT clusters (of a mid-size volume).
ULONG DriveConfig::AllocationUnit() const {
  switch (type) {
    case FileSystemType::FAT: return 2048;
    case FileSystemType::JFS: return 4096;
    case FileSystemType::HPFS: break;
  }
  return 512;
}

const DriveConfig* SystemConfig::Drive(char letter) const {
  auto it = drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  return it == drives.end() ? nullptr : &it->second;
}

fs::path PrefixDirectory() {
  if (const char* explicitPrefix = std::getenv("OS2_PREFIX"); explicitPrefix && *explicitPrefix)
    return explicitPrefix;
  fs::path data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    data = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    data = fs::path(home) / ".local" / "share";
  else
    data = "/tmp";
  return data / "wendaro" / "os2";
}

bool PrefixIsExplicit() {
  const char* explicitPrefix = std::getenv("OS2_PREFIX");
  return explicitPrefix && *explicitPrefix;
}

fs::path SystemConfigPath(const fs::path& prefix) { return prefix / "system.conf"; }

SystemConfig DefaultSystemConfig(const fs::path& prefix) {
  SystemConfig config;
  DriveConfig c;
  c.hostDir = prefix / "drives" / "C";
  config.drives['C'] = c;
  return config;
}

APIRET LoadSystemConfig(const fs::path& prefix, SystemConfig& config, std::vector<ConfigProblem>* problems) {
  std::ifstream in(SystemConfigPath(prefix), std::ios::binary);
  if (!in) return ERROR_FILE_NOT_FOUND;
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<ConfigProblem> found;
  ParseSystemConfig(text.str(), prefix, config, found);
  const bool bad = HasConfigError(found);
  if (problems) *problems = std::move(found);
  return bad ? ERROR_BAD_FORMAT : NO_ERROR;
}

APIRET SaveSystemConfig(const fs::path& prefix, const SystemConfig& config) {
  const std::string text = FormatSystemConfig(prefix, config);
  std::error_code ec;
  fs::create_directories(prefix, ec);
  return WriteHostFileAtomically(SystemConfigPath(prefix),
                                 std::as_bytes(std::span(text.data(), text.size())));
}

std::string PrefixProblem() {
  const char* explicitPrefix = std::getenv("OS2_PREFIX");
  if (!explicitPrefix || !*explicitPrefix || fs::path(explicitPrefix).is_absolute()) return {};
  return std::string("OS2_PREFIX=") + explicitPrefix +
         " is a relative path; name the emulated system by its full path (it would move with the "
         "working directory)";
}

namespace {
struct SystemHolder {
  std::mutex mutex;
  bool loaded = false;
  bool warned = false;  // the warnings of system.conf were shown
  std::shared_ptr<const SystemConfig> config;
  ProvisionHook hook = nullptr;
};
SystemHolder& Holder() {
  static SystemHolder holder;
  return holder;
}
}  // namespace

// Reads system.conf, its problems on stderr (warnings once a process).
static std::shared_ptr<const SystemConfig> LoadConfigOf(const fs::path& prefix, bool& warned) {
  auto config = std::make_shared<SystemConfig>();
  std::vector<ConfigProblem> problems;
  const APIRET rc = LoadSystemConfig(prefix, *config, &problems);
  if (rc == ERROR_FILE_NOT_FOUND)
    std::fprintf(stderr, "cannot read %s\n", SystemConfigPath(prefix).c_str());
  for (const ConfigProblem& problem : problems) {
    if (problem.kind == ConfigProblem::Kind::Warning && warned) continue;
    std::fprintf(stderr, "%s\n", DescribeConfigProblem(SystemConfigPath(prefix), problem).c_str());
  }
  warned = true;
  if (rc != NO_ERROR) return nullptr;
  SetCurrentCodePage(config->codepage);
  return config;
}

std::shared_ptr<const SystemConfig> CurrentSystem() {
  SystemHolder& holder = Holder();
  std::unique_lock lock(holder.mutex);
  if (holder.loaded) return holder.config;
  holder.loaded = true;
  if (std::string problem = PrefixProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return nullptr;
  }
  fs::path prefix = PrefixDirectory();
  std::error_code ec;
  if (fs::exists(SystemConfigPath(prefix), ec)) {
    holder.config = LoadConfigOf(prefix, holder.warned);
    return holder.config;
  }
  if (PrefixIsExplicit()) {
    std::fprintf(stderr, "OS2_PREFIX %s holds no emulated system (run os2ctl init)\n", prefix.c_str());
    return nullptr;
  }
  // The default prefix is made on first use, so a newcomer's first command
  // just works. The layers above finish it through the calls of this layer,
  // so the drive part must be in place (and loaded) before they run.
  if (APIRET rc = ProvisionPrefix(prefix); rc != NO_ERROR) {
    std::fprintf(stderr, "cannot make the default system in %s: %s\n", prefix.c_str(),
                 DescribeError(rc).c_str());
    return nullptr;
  }
  std::fprintf(stderr, "made the emulated system in %s\n", prefix.c_str());
  holder.config = LoadConfigOf(prefix, holder.warned);
  ProvisionHook hook = holder.hook;
  auto config = holder.config;
  lock.unlock();
  if (config && hook) hook(prefix);
  return config;
}

void ReloadSystem() {
  SystemHolder& holder = Holder();
  std::lock_guard lock(holder.mutex);
  holder.loaded = false;
  holder.config.reset();
}

void SetProvisionHook(ProvisionHook hook) {
  std::lock_guard lock(Holder().mutex);
  Holder().hook = hook;
}

ProvisionHook CurrentProvisionHook() {
  std::lock_guard lock(Holder().mutex);
  return Holder().hook;
}

}  // namespace os2::dos
