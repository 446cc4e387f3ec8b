#include "program_start.h"

#include <map>

#include "dos/dos.h"
#include "dos/os2err.h"
#include "dos/paths.h"
#include "dos/state.h"

namespace os2::wps {
namespace {

std::mutex& StartTurns() {
  static std::mutex turns;
  return turns;
}

// The current directory of a drive as a full path ("C:\WORK").
std::string CurrentDirOf(ULONG disk) {
  char dir[CCHMAXPATH] = "";
  ULONG length = sizeof dir;
  if (DosQueryCurrentDir(disk, dir, &length) != NO_ERROR) *dir = '\0';
  return std::string(1, static_cast<char>('A' + disk - 1)) + ":\\" + dir;
}

ULONG DiskOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return letter >= 'A' && letter <= 'Z' ? static_cast<ULONG>(letter - 'A' + 1) : 0;
}

}  // namespace

std::string ProgramEnvironment(const std::vector<std::string>& programLines) {
  std::map<std::string, std::string> variables = os2::dos::CurrentSystemState().environment;
  for (const std::string& line : programLines) {
    std::size_t equals = line.find('=');
    if (equals == 0 || equals == std::string::npos) continue;
    variables[os2::dos::UpperName(line.substr(0, equals))] = line.substr(equals + 1);
  }
  std::string block;
  for (const auto& [name, value] : variables) block += name + '=' + value + '\0';
  return block + '\0';
}

StartupDirectory::StartupDirectory(const std::string& directory) : turn_(StartTurns()) {
  if (directory.empty()) return;
  ULONG map = 0;
  if ((rc_ = DosQueryCurrentDisk(&oldDisk_, &map)) != NO_ERROR) return;
  newDisk_ = DiskOf(directory);
  if (!newDisk_) newDisk_ = oldDisk_;  // a path without a drive is on the current one
  oldDirOfOldDisk_ = CurrentDirOf(oldDisk_);
  oldDirOfNewDisk_ = CurrentDirOf(newDisk_);
  if ((rc_ = DosSetDefaultDisk(newDisk_)) != NO_ERROR) return;
  changed_ = true;
  rc_ = DosSetCurrentDir(directory);
}

StartupDirectory::~StartupDirectory() {
  if (!changed_) return;
  DosSetCurrentDir(oldDirOfNewDisk_);
  DosSetDefaultDisk(oldDisk_);
  DosSetCurrentDir(oldDirOfOldDisk_);
}

}  // namespace os2::wps
