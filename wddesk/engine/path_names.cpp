/*
 * Joins, compares and splits path names as text, and asks the system only for the boot drive, the
 * full form of a path and its existence.
 */
#include "path_names.h"

#include "dos/dos.h"
#include "dos/paths.h"

namespace wddesk {

std::string OnBootDrive(std::string_view rootPath) {
  std::string path{BootDriveLetter(), ':'};
  path += rootPath;
  return path;
}

bool SamePath(std::string_view a, std::string_view b) { return os2::dos::NamesEqual(a, b); }

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  // A colon also ends the directory part, so "C:Desk" splits into "C:" and "Desk".
  size_t nameStart = path.find_last_of("\\/:");
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  parts.directory = path.substr(0, nameStart);
  std::string_view name = path.substr(nameStart);
  const size_t dot = name.find_last_of('.');
  // Only the last dot counts: "A.B.C" gives "A.B" and ".C". A name that merely starts with a dot,
  // such as ".INI", stays a file name without extension.
  if (dot != std::string_view::npos && dot > 0) {
    parts.extension = name.substr(dot);
    name = name.substr(0, dot);
  }
  parts.fileName = name;
  return parts;
}

APIRET FullPathName(std::string_view path, std::string& full) {
  char buffer[CCHMAXPATH * 4] = {};
  // On an error `full` keeps its old value.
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
