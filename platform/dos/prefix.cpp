#include "prefix.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "atomic_file.h"
#include "os2err.h"
#include "provision.h"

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
    return fs::absolute(explicitPrefix);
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

static std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

static bool ParseBool(std::string_view value) {
  std::string v = Trim(value);
  for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return v == "yes" || v == "true" || v == "1" || v == "on";
}

static char FirstChar(std::string_view value, char fallback) {
  return value.empty() ? fallback : value.front();
}

// One "drive.X" or "drive.X.field" key.
static bool ApplyDriveKey(SystemConfig& config, const fs::path& prefix, std::string_view key,
                          const std::string& value) {
  if (key.size() < 7 || key.substr(0, 6) != "drive." || !std::isalpha(static_cast<unsigned char>(key[6])))
    return false;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[6])));
  DriveConfig& drive = config.drives[letter];
  std::string_view field = key.size() > 8 && key[7] == '.' ? key.substr(8) : std::string_view{};
  if (key.size() == 7) {
    fs::path host = value;
    drive.hostDir = host.is_absolute() ? host : prefix / host;
  } else if (field == "type") {
    drive.type = ParseFileSystemName(value).value_or(FileSystemType::HPFS);
  } else if (field == "remote") {
    drive.remote = ParseBool(value);
  } else if (field == "not_ready") {
    drive.notReady = ParseBool(value);
  } else if (field == "write_protected") {
    drive.writeProtected = ParseBool(value);
  } else if (field == "capacity") {
    drive.capacity = std::strtoull(value.c_str(), nullptr, 10);
  } else {
    return false;
  }
  return true;
}

static void ApplyKey(SystemConfig& config, const fs::path& prefix, const std::string& key,
                     const std::string& value) {
  if (key == "boot_drive") {
    config.bootDrive = static_cast<char>(std::toupper(static_cast<unsigned char>(FirstChar(value, 'C'))));
  } else if (key == "version") {
    unsigned major = 20, minor = 45;
    std::sscanf(value.c_str(), "%u.%u", &major, &minor);
    config.versionMajor = major;
    config.versionMinor = minor;
  } else if (key == "codepage") {
    config.codepage = static_cast<ULONG>(std::strtoul(value.c_str(), nullptr, 10));
  } else if (key == "shell") {
    config.shellRunning = value != "down";
  } else if (key == "country") {
    config.country.country = static_cast<ULONG>(std::strtoul(value.c_str(), nullptr, 10));
  } else if (key == "date_order") {
    config.country.dateOrder = value == "DMY" ? DateOrder::DMY : value == "YMD" ? DateOrder::YMD : DateOrder::MDY;
  } else if (key == "date_separator") {
    config.country.dateSeparator = FirstChar(value, '/');
  } else if (key == "time_24h") {
    config.country.clock24 = ParseBool(value);
  } else if (key == "time_separator") {
    config.country.timeSeparator = FirstChar(value, ':');
  } else if (key == "printer") {
    fs::path host = value;
    config.printer = host.is_absolute() ? host : prefix / host;
  } else if (!ApplyDriveKey(config, prefix, key, value)) {
    config.otherKeys[key] = value;
  }
}

APIRET LoadSystemConfig(const fs::path& prefix, SystemConfig& config) {
  std::ifstream in(SystemConfigPath(prefix));
  if (!in) return ERROR_FILE_NOT_FOUND;
  config = SystemConfig{};
  std::string line;
  while (std::getline(in, line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    ApplyKey(config, prefix, Trim(std::string_view(text).substr(0, eq)),
             Trim(std::string_view(text).substr(eq + 1)));
  }
  return NO_ERROR;
}

static const char* DateOrderName(DateOrder order) {
  switch (order) {
    case DateOrder::DMY: return "DMY";
    case DateOrder::YMD: return "YMD";
    case DateOrder::MDY: break;
  }
  return "MDY";
}

// Drive folders below the prefix are written relative to it, so a prefix
// can be moved as a whole.
static std::string DriveDirText(const fs::path& prefix, const fs::path& hostDir) {
  fs::path relative = hostDir.lexically_relative(prefix);
  if (!relative.empty() && *relative.begin() != "..") return relative.string();
  return hostDir.string();
}

APIRET SaveSystemConfig(const fs::path& prefix, const SystemConfig& config) {
  std::ostringstream out;
  out << "# The emulated OS/2 system of this prefix (see os2ctl).\n"
      << "boot_drive = " << config.bootDrive << "\n"
      << "version = " << config.versionMajor << "." << config.versionMinor << "\n"
      << "codepage = " << config.codepage << "\n"
      << "shell = " << (config.shellRunning ? "running" : "down") << "\n"
      << "country = " << config.country.country << "\n"
      << "date_order = " << DateOrderName(config.country.dateOrder) << "\n"
      << "date_separator = " << config.country.dateSeparator << "\n"
      << "time_24h = " << (config.country.clock24 ? "yes" : "no") << "\n"
      << "time_separator = " << config.country.timeSeparator << "\n";
  for (const auto& [letter, drive] : config.drives) {
    out << "\ndrive." << letter << " = " << DriveDirText(prefix, drive.hostDir) << "\n"
        << "drive." << letter << ".type = " << FileSystemName(drive.type) << "\n";
    if (drive.remote) out << "drive." << letter << ".remote = yes\n";
    if (drive.notReady) out << "drive." << letter << ".not_ready = yes\n";
    if (drive.writeProtected) out << "drive." << letter << ".write_protected = yes\n";
    if (drive.capacity) out << "drive." << letter << ".capacity = " << drive.capacity << "\n";
  }
  if (!config.printer.empty()) out << "\nprinter = " << DriveDirText(prefix, config.printer) << "\n";
  if (!config.otherKeys.empty()) out << "\n";
  for (const auto& [key, value] : config.otherKeys) out << key << " = " << value << "\n";
  std::string text = out.str();
  std::error_code ec;
  fs::create_directories(prefix, ec);
  return WriteHostFileAtomically(SystemConfigPath(prefix),
                                 std::as_bytes(std::span(text.data(), text.size())));
}

namespace {
struct SystemHolder {
  std::mutex mutex;
  bool loaded = false;
  std::shared_ptr<const SystemConfig> config;
  ProvisionHook hook = nullptr;
};
SystemHolder& Holder() {
  static SystemHolder holder;
  return holder;
}
}  // namespace

static std::shared_ptr<const SystemConfig> LoadConfigOf(const fs::path& prefix) {
  auto config = std::make_shared<SystemConfig>();
  if (LoadSystemConfig(prefix, *config) != NO_ERROR) return nullptr;
  return config;
}

std::shared_ptr<const SystemConfig> CurrentSystem() {
  SystemHolder& holder = Holder();
  std::unique_lock lock(holder.mutex);
  if (holder.loaded) return holder.config;
  holder.loaded = true;
  fs::path prefix = PrefixDirectory();
  std::error_code ec;
  if (fs::exists(SystemConfigPath(prefix), ec)) {
    holder.config = LoadConfigOf(prefix);
    if (!holder.config) std::fprintf(stderr, "cannot read %s\n", SystemConfigPath(prefix).c_str());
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
    std::fprintf(stderr, "cannot make the default system in %s (error %u)\n", prefix.c_str(), rc);
    return nullptr;
  }
  holder.config = LoadConfigOf(prefix);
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
