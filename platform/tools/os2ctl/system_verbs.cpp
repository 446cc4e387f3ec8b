// The system as a whole: making a prefix, mapping drives and setting their
// faults, and finding files between OS/2 and the host.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/codepage.h"
#include "dos/os2err.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "dos/provision.h"
#include "dos/system_conf.h"
#include "verbs.h"

namespace os2ctl {
namespace fs = std::filesystem;
using namespace os2::dos;

// --- init -------------------------------------------------------------------------

// The only verb that may make the prefix OS2_PREFIX names.
static int Init() {
  if (std::string problem = PrefixProblem(); !problem.empty()) return Missing("OS2_PREFIX", problem);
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

static int HostPathOf(const std::string& os2Path) {
  ResolvedPath resolved;
  if (APIRET rc = ResolvePath(os2Path, resolved)) return Missing(os2Path, ErrorText(rc));
  std::printf("%s\n", resolved.host.c_str());
  return 0;
}

static std::string DriveList() {
  std::string list;
  if (auto system = CurrentSystem())
    for (const auto& [letter, drive] : system->drives)
      list += std::string(list.empty() ? "" : ", ") + letter + ": " + drive.hostDir.string();
  return list;
}

// As winepath -w: the OS/2 path of a host path on a mapped drive.
static int Os2PathOf(const std::string& hostPath) {
  std::error_code ec;
  const fs::path host = fs::absolute(hostPath, ec);
  const std::string os2 = ec ? std::string() : Os2PathOfHost(host);
  if (os2.empty())
    return Missing(hostPath, "lies on no drive of the emulated system, or has a name OS/2 cannot show (drives: " +
                                 DriveList() + ")");
  std::printf("%s\n", ForTerminal(os2).c_str());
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

static int LoadConfig(SystemConfig& config) {
  std::vector<ConfigProblem> problems;
  const fs::path file = SystemConfigPath(PrefixDirectory());
  if (APIRET rc = LoadSystemConfig(PrefixDirectory(), config, &problems)) {
    if (rc == ERROR_BAD_FORMAT) return Missing(file.string(), "has bad values (above); mend them first");
    return Missing(file.string(), ErrorText(rc));
  }
  return 0;
}

static int SaveAndReload(const SystemConfig& config) {
  if (APIRET rc = SaveSystemConfig(PrefixDirectory(), config))
    return Missing(SystemConfigPath(PrefixDirectory()).string(), ErrorText(rc));
  ReloadSystem();
  return 0;
}

static int ListDrives() {
  SystemConfig config;
  if (int code = LoadConfig(config)) return code;
  for (const auto& [letter, drive] : config.drives) PrintDrive(letter, drive, config.bootDrive);
  return 0;
}

// The folder is left alone: a mapping names it, it does not own it.
static int RemoveDrive(char letter) {
  SystemConfig config;
  if (int code = LoadConfig(config)) return code;
  const std::string name = std::string(1, letter) + ":";
  auto it = config.drives.find(letter);
  if (it == config.drives.end()) return Missing("drive " + name, "not mapped");
  // Without its boot drive the system has no CONFIG.SYS, profiles or shell.
  if (letter == config.bootDrive) return Missing("drive " + name, "is the boot drive and stays mapped");
  const fs::path folder = it->second.hostDir;
  config.drives.erase(it);
  if (int code = SaveAndReload(config)) return code;
  std::printf("%s removed (folder %s kept)\n", name.c_str(), folder.c_str());
  return 0;
}

struct DriveFaults {
  std::optional<bool> notReady;
  std::optional<bool> writeProtected;
  std::optional<std::uint64_t> capacity;
  bool Any() const { return notReady || writeProtected || capacity; }
  void ApplyTo(DriveConfig& drive) const {
    if (notReady) drive.notReady = *notReady;
    if (writeProtected) drive.writeProtected = *writeProtected;
    if (capacity) drive.capacity = *capacity;
  }
};

// Maps the letter (a new folder, type and no faults), or changes the faults
// of its mapping when no folder is given.
static int ChangeDrive(char letter, const std::string& hostDir, FileSystemType type, bool typeGiven,
                       const DriveFaults& faults) {
  SystemConfig config;
  if (int code = LoadConfig(config)) return code;
  DriveConfig drive;
  if (hostDir.empty()) {
    auto it = config.drives.find(letter);
    if (it == config.drives.end()) return Missing(std::string("drive ") + letter + ":", "not mapped");
    drive = it->second;
  } else {
    std::error_code ec;
    fs::path folder = fs::absolute(hostDir, ec).lexically_normal();
    if (ec) return Missing(hostDir, ec.message());
    if (folder.has_parent_path() && folder.filename().empty()) folder = folder.parent_path();
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) return Missing(folder.string(), "cannot be a drive: not a folder");
    drive.hostDir = folder;
  }
  if (typeGiven) drive.type = type;
  faults.ApplyTo(drive);
  config.drives[letter] = drive;
  if (int code = SaveAndReload(config)) return code;
  PrintDrive(letter, drive, config.bootDrive);
  return 0;
}

namespace {
struct DriveWords {
  std::string letter, hostDir, type;
  bool notReady = false, ready = false, writeProtected = false, writable = false;
  std::string capacity;
};
}  // namespace

static int Drive(const CLI::App* verb, const DriveWords& words) {
  if (words.letter.empty()) return ListDrives();
  std::optional<char> letter = ParseDriveLetter(words.letter);
  if (!letter) return BadWord(verb, words.letter, "not a drive letter");
  std::optional<FileSystemType> type = FileSystemType::HPFS;
  if (!words.type.empty()) type = ParseFileSystemName(words.type);
  if (!type) return BadWord(verb, words.type, "not a file system (HPFS, FAT or JFS)");
  DriveFaults faults;
  if (words.notReady || words.ready) faults.notReady = words.notReady;
  if (words.writeProtected || words.writable) faults.writeProtected = words.writeProtected;
  if (!words.capacity.empty()) {
    faults.capacity = ParseCapacity(words.capacity);
    if (!faults.capacity) return BadWord(verb, words.capacity, "not a capacity (bytes, or a number with K, M or G)");
  }
  if (words.hostDir.empty() && !faults.Any()) return RemoveDrive(*letter);
  return ChangeDrive(*letter, words.hostDir, *type, !words.type.empty(), faults);
}

void AddSystemVerbs(CLI::App& app) {
  CLI::App* init = AddVerb(app, "init", "", "make the system: the prefix, its drives, CONFIG.SYS, profiles, desktop");
  OnRun(init, Init);

  static std::string path;
  static bool toOs2 = false;
  CLI::App* pathVerb = AddVerb(app, "path", "[-w] PATH",
                               "the host path of an OS/2 path (also of a file not made yet); "
                               "with -w, the OS/2 path of a host path");
  pathVerb->add_option("PATH", path, "an OS/2 path, or with -w a host path")->required();
  pathVerb->add_flag("-w,--os2", toOs2, "map a host path to its OS/2 path, as winepath -w does");
  OnRun(pathVerb, [] { return toOs2 ? Os2PathOf(path) : HostPathOf(Os2Word(path)); });

  static DriveWords words;
  CLI::App* drive = AddVerb(app, "drive",
                            "[LETTER [HOSTDIR [HPFS|FAT|JFS]]] [--not-ready|--ready] "
                            "[--write-protected|--writable] [--capacity N]",
                            "list the drive map; map a letter to a host folder (made when missing); set "
                            "a drive's faults; or, with the letter alone, remove the mapping (the folder stays)");
  drive->add_option("LETTER", words.letter, "a drive letter, D or D:");
  drive->add_option("HOSTDIR", words.hostDir, "the host folder");
  drive->add_option("TYPE", words.type, "HPFS (the default), FAT or JFS");
  auto* notReady = drive->add_flag("--not-ready", words.notReady, "every access fails with 21");
  drive->add_flag("--ready", words.ready, "the drive is ready again")->excludes(notReady);
  auto* protect = drive->add_flag("--write-protected", words.writeProtected, "every change fails with 19");
  drive->add_flag("--writable", words.writable, "the drive takes changes again")->excludes(protect);
  drive->add_option("--capacity", words.capacity, "bytes, or K, M, G: writes beyond fail with 112 (0: none)");
  OnRun(drive, [drive] { return Drive(drive, words); });
}

}  // namespace os2ctl
