#include "path_names.h"

#include "dos/dos.h"

namespace wddesk {

static char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char BootDriveLetter() {
  ULONG drive = 0;
  if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != NO_ERROR || drive < 1 || drive > 26)
    return 'C';
  return static_cast<char>('A' + drive - 1);
}

std::string OnBootDrive(std::string_view rootPath) {
  std::string path{BootDriveLetter(), ':'};
  path += rootPath;
  return path;
}

bool SamePath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t nameStart = path.find_last_of("\\/:");
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  parts.directory = path.substr(0, nameStart);
  std::string_view name = path.substr(nameStart);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) {
    parts.extension = name.substr(dot);
    name = name.substr(0, dot);
  }
  parts.fileName = name;
  return parts;
}

APIRET FullPathName(std::string_view path, std::string& full) {
  char buffer[CCHMAXPATH * 4] = {};
  if (APIRET rc = DosQueryPathInfo(path, FIL_QUERYFULLNAME, buffer, sizeof buffer)) return rc;
  full = buffer;
  return NO_ERROR;
}

bool PathExists(std::string_view path) {
  FILESTATUS3 status{};
  const APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  return rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND;
}

}  // namespace wddesk
