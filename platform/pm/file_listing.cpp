// Drives, directories and files of the emulated system, for the file dialog.
#include "pm/file_listing.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "dos/dos.h"
#include "dos/paths.h"
#include "dos/prefix.h"

namespace os2::pm {

namespace {

constexpr ULONG kSearchBufferSize = 16384;

void SortNames(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return dos::UpperName(a) < dos::UpperName(b); });
}

// Every name DosFindFirst/DosFindNext answer for `spec`, "." and ".." left out.
APIRET FindNames(const std::string& spec, ULONG attributes, std::vector<std::string>& names) {
  names.clear();
  std::vector<std::byte> buffer(kSearchBufferSize);
  HDIR dir = HDIR_CREATE;
  ULONG count = 64;
  APIRET rc = DosFindFirst(spec, &dir, attributes, buffer.data(), kSearchBufferSize, &count, FIL_STANDARD);
  while (rc == NO_ERROR) {
    size_t at = 0;
    for (ULONG i = 0; i < count; ++i) {
      const auto* entry = reinterpret_cast<const FILEFINDBUF3*>(buffer.data() + at);
      const std::string name(entry->achName, entry->cchName);
      if (name != "." && name != "..") names.push_back(name);
      at += entry->oNextEntryOffset;
    }
    count = 64;
    rc = DosFindNext(dir, buffer.data(), kSearchBufferSize, &count);
  }
  DosFindClose(dir);
  if (rc == ERROR_NO_MORE_FILES || rc == ERROR_FILE_NOT_FOUND) rc = NO_ERROR;
  SortNames(names);
  return rc;
}

}  // namespace

std::vector<char> ListDrives() {
  std::vector<char> drives;
  if (auto system = dos::CurrentSystem())
    for (const auto& [letter, drive] : system->drives) drives.push_back(letter);
  return drives;
}

APIRET ListDirectories(std::string_view directory, std::vector<std::string>& names) {
  return FindNames(dos::JoinPath(directory, "*"),
                   MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_READONLY | FILE_ARCHIVED, names);
}

APIRET ListFiles(std::string_view directory, std::string_view pattern, std::vector<std::string>& names) {
  return FindNames(dos::JoinPath(directory, pattern.empty() ? "*" : pattern), FILE_READONLY | FILE_ARCHIVED, names);
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// 0 for a directory, else why it is none (ERROR_PATH_NOT_FOUND for a file).
static APIRET CheckDirectory(const std::string& path) {
  FILESTATUS3 status{};
  if (APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status)) return rc;
  return (status.attrFile & FILE_DIRECTORY) != 0 ? NO_ERROR : ERROR_PATH_NOT_FOUND;
}

static bool IsDirectory(const std::string& path) { return CheckDirectory(path) == NO_ERROR; }

// "C:\A\" gives "C:\A"; a root keeps its backslash.
static std::string WithoutTrailingSeparator(std::string_view directory) {
  std::string result(directory);
  while (result.size() > 3 && (result.back() == '\\' || result.back() == '/')) result.pop_back();
  if (result.size() == 2 && result[1] == ':') result += '\\';
  return result;
}

APIRET SplitStartingFile(std::string_view text, FileDialogStart& start) {
  start = FileDialogStart{};
  std::string full;
  if (APIRET rc = dos::MakeFullPath(text.empty() ? std::string_view(".") : text, full)) return rc;
  if (IsDirectory(full)) {
    start.directory = WithoutTrailingSeparator(full);
    return NO_ERROR;
  }
  const std::string_view directory = dos::DirectoryPartOf(full);
  start.name = full.substr(directory.size());
  start.directory = WithoutTrailingSeparator(directory);
  if (IsDirectory(start.directory)) return NO_ERROR;
  // A directory that is not there: start where that drive stands now.
  const std::string drive = full.substr(0, 2);
  if (APIRET rc = dos::MakeFullPath(drive, start.directory)) return rc;
  start.directory = WithoutTrailingSeparator(start.directory);
  return CheckDirectory(start.directory);
}

}  // namespace os2::pm
