// The emulated machine ("prefix"): one host directory holding system.conf,
// the state file and the drives, like a Wine prefix. system.conf's text and
// its keys: system_conf.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os2def.h"

namespace os2::dos {

enum class FileSystemType { HPFS, FAT, JFS };

const char* FileSystemName(FileSystemType type);
std::optional<FileSystemType> ParseFileSystemName(std::string_view name);

struct DriveConfig {
  std::filesystem::path hostDir;  // absolute
  FileSystemType type = FileSystemType::HPFS;
  bool remote = false;
  bool notReady = false;
  bool writeProtected = false;
  std::uint64_t capacity = 0;  // 0: no limit

  bool KeepsLongNames() const { return type != FileSystemType::FAT; }
  // Allocation unit that cbFileAlloc is rounded to.
  ULONG AllocationUnit() const;
};

enum class DateOrder { MDY = 0, DMY = 1, YMD = 2 };

struct CountryFormats {
  ULONG country = 1;
  DateOrder dateOrder = DateOrder::MDY;
  char dateSeparator = '/';
  bool clock24 = false;
  char timeSeparator = ':';
};

struct SystemConfig {
  char bootDrive = 'C';
  ULONG versionMajor = 20;
  ULONG versionMinor = 45;
  ULONG codepage = 850;
  bool shellRunning = true;
  CountryFormats country;
  std::map<char, DriveConfig> drives;  // upper-case letters
  std::map<std::string, std::string> otherKeys;

  const DriveConfig* Drive(char letter) const;
};

// The prefix directory of this process: OS2_PREFIX, else the default under
// ${XDG_DATA_HOME:-$HOME/.local/share}/wendaro/os2.
std::filesystem::path PrefixDirectory();
bool PrefixIsExplicit();  // OS2_PREFIX is set
// Why OS2_PREFIX cannot be used (a relative path, which would name another
// system in every working directory); empty when it can.
std::string PrefixProblem();

std::filesystem::path SystemConfigPath(const std::filesystem::path& prefix);

struct ConfigProblem;

// Reads and writes system.conf. Load fails with ERROR_FILE_NOT_FOUND or, for
// a value the file cannot hold, ERROR_BAD_FORMAT; `problems` receives every
// error and warning. Save replaces the file atomically.
APIRET LoadSystemConfig(const std::filesystem::path& prefix, SystemConfig& config,
                        std::vector<ConfigProblem>* problems = nullptr);
APIRET SaveSystemConfig(const std::filesystem::path& prefix, const SystemConfig& config);
SystemConfig DefaultSystemConfig(const std::filesystem::path& prefix);

// The configuration of this process's prefix, read on first use. A missing
// default prefix is provisioned then (ProvisionSystem in provision.h), which
// is said on stderr; a missing prefix named by OS2_PREFIX, a relative one
// and a system.conf with a bad value are errors (the calls then fail with
// 15). Null when no prefix can be had, with the reason on stderr; the
// warnings of system.conf go there once a process.
std::shared_ptr<const SystemConfig> CurrentSystem();
// Rereads system.conf (after os2ctl drive, or a test that changed faults).
void ReloadSystem();

// Registered by the layers above (profiles, shell) to finish a new prefix:
// the default prefix is provisioned through it on first use.
using ProvisionHook = APIRET (*)(const std::filesystem::path& prefix);
void SetProvisionHook(ProvisionHook hook);
ProvisionHook CurrentProvisionHook();

}  // namespace os2::dos
