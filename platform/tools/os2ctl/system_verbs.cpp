// The system as a whole: making a prefix, mapping drives, finding files on
// the host.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/os2err.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "dos/provision.h"
#include "verbs.h"

namespace os2ctl {
namespace fs = std::filesystem;
using namespace os2::dos;

static int Init(Args args);
static int Path(Args args);
static int Drive(Args args);

static const Verb kVerbs[] = {
    {"init", "", Init},
    {"path", "OS2PATH", Path},
    {"drive", "[LETTER [HOSTDIR [HPFS|FAT|JFS]]]", Drive},
};
enum { kInit, kPath, kDrive };

std::span<const Verb> SystemVerbs() { return kVerbs; }

// --- init -------------------------------------------------------------------------

// The only verb that may make the prefix OS2_PREFIX names.
static int Init(Args args) {
  if (!args.empty()) return Usage(kVerbs[kInit]);
  const fs::path prefix = PrefixDirectory();
  std::vector<std::string> made;
  APIRET rc = ProvisionSystem(prefix, &made);
  std::printf("Emulated OS/2 system in %s\n", prefix.c_str());
  for (const std::string& line : made) std::printf("  made %s\n", line.c_str());
  if (rc != NO_ERROR) return Missing(prefix.string(), "cannot finish the system: " + ErrorText(rc));
  if (made.empty()) std::printf("  nothing to make: it was complete\n");
  return 0;
}

// --- path -------------------------------------------------------------------------

static int Path(Args args) {
  if (args.size() != 1) return Usage(kVerbs[kPath]);
  ResolvedPath resolved;
  if (APIRET rc = ResolvePath(args[0], resolved)) return Missing(args[0], ErrorText(rc));
  std::printf("%s\n", resolved.host.c_str());
  return 0;
}

// --- drive ------------------------------------------------------------------------

// "D" or "D:", either case.
static std::optional<char> ParseDriveLetter(const std::string& word) {
  if (word.empty() || word.size() > 2) return std::nullopt;
  if (word.size() == 2 && word[1] != ':') return std::nullopt;
  unsigned char letter = static_cast<unsigned char>(word[0]);
  if (!std::isalpha(letter)) return std::nullopt;
  return static_cast<char>(std::toupper(letter));
}

static void PrintDrive(char letter, const DriveConfig& drive, char bootDrive) {
  std::printf("%c: %s %s", letter, drive.hostDir.c_str(), FileSystemName(drive.type));
  if (letter == bootDrive) std::printf(" boot");
  if (drive.remote) std::printf(" remote");
  if (drive.notReady) std::printf(" not-ready");
  if (drive.writeProtected) std::printf(" write-protected");
  if (drive.capacity) std::printf(" capacity=%llu", static_cast<unsigned long long>(drive.capacity));
  std::printf("\n");
}

static int ListDrives() {
  SystemConfig config;
  if (APIRET rc = LoadSystemConfig(PrefixDirectory(), config))
    return Missing(SystemConfigPath(PrefixDirectory()).string(), ErrorText(rc));
  for (const auto& [letter, drive] : config.drives) PrintDrive(letter, drive, config.bootDrive);
  return 0;
}

static int SaveAndReload(const SystemConfig& config) {
  if (APIRET rc = SaveSystemConfig(PrefixDirectory(), config))
    return Missing(SystemConfigPath(PrefixDirectory()).string(), ErrorText(rc));
  ReloadSystem();
  return 0;
}

// The folder is left alone: a mapping names it, it does not own it.
static int RemoveDrive(char letter) {
  SystemConfig config;
  if (APIRET rc = LoadSystemConfig(PrefixDirectory(), config))
    return Missing(SystemConfigPath(PrefixDirectory()).string(), ErrorText(rc));
  const std::string name = std::string(1, letter) + ":";
  auto it = config.drives.find(letter);
  if (it == config.drives.end()) return Missing("drive " + std::string(1, letter), "not mapped");
  // Without its boot drive the system has no CONFIG.SYS, profiles or shell.
  if (letter == config.bootDrive)
    return Missing("drive " + std::string(1, letter), "is the boot drive and stays mapped");
  const fs::path folder = it->second.hostDir;
  config.drives.erase(it);
  if (int code = SaveAndReload(config)) return code;
  std::printf("%s removed (folder %s kept)\n", name.c_str(), folder.c_str());
  return 0;
}

static int MapDrive(char letter, const std::string& hostDir, FileSystemType type) {
  std::error_code ec;
  fs::path folder = fs::absolute(hostDir, ec).lexically_normal();
  if (ec) return Missing(hostDir, ec.message());
  if (folder.has_parent_path() && folder.filename().empty()) folder = folder.parent_path();
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) return Missing(folder.string(), "cannot be a drive: not a folder");
  SystemConfig config;
  if (APIRET rc = LoadSystemConfig(PrefixDirectory(), config))
    return Missing(SystemConfigPath(PrefixDirectory()).string(), ErrorText(rc));
  DriveConfig drive;
  drive.hostDir = folder;
  drive.type = type;
  config.drives[letter] = drive;
  if (int code = SaveAndReload(config)) return code;
  PrintDrive(letter, drive, config.bootDrive);
  return 0;
}

static int Drive(Args args) {
  if (args.empty()) return ListDrives();
  if (args.size() > 3) return Usage(kVerbs[kDrive]);
  std::optional<char> letter = ParseDriveLetter(args[0]);
  if (!letter) return Usage(kVerbs[kDrive]);
  if (args.size() == 1) return RemoveDrive(*letter);
  if (args[1].empty()) return Usage(kVerbs[kDrive]);
  std::optional<FileSystemType> type = FileSystemType::HPFS;
  if (args.size() == 3) type = ParseFileSystemName(args[2]);
  if (!type) return Usage(kVerbs[kDrive]);
  return MapDrive(*letter, args[1], *type);
}

}  // namespace os2ctl
