// XCOPY: copies files of the emulated system, as the system program of the
// same name does when a CONFIG.SYS RUN= line starts it:
//   xcopy SOURCE TARGET
// SOURCE is a file or a pattern (C:\KSY\TEMP\*.DLL); TARGET a directory (the
// files keep their names) or, for a single file, a file. Existing targets
// are replaced; data, attributes and extended attributes are copied. Prints
// one line per file copied and exits 0, or 1 when a copy failed (the first
// error is named), 2 for bad arguments. Switches (/S /E ...) are accepted
// and ignored: nothing in the suite relies on them.
#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/error_names.h"
#include "dos/paths.h"

namespace {


bool IsDirectory(const std::string& path) {
  FILESTATUS3 status{};
  return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
         (status.attrFile & FILE_DIRECTORY);
}

std::vector<std::string> MatchingFiles(const std::string& pattern, APIRET& rc) {
  std::vector<std::string> names;
  HDIR dir = HDIR_CREATE;
  FILEFINDBUF3 entry{};
  ULONG count = 1;
  rc = DosFindFirst(pattern, &dir, FILE_ARCHIVED | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM, &entry,
                    sizeof entry, &count, FIL_STANDARD);
  while (rc == NO_ERROR && count == 1) {
    names.emplace_back(entry.achName, entry.cchName);
    rc = DosFindNext(dir, &entry, sizeof entry, &count);
  }
  if (dir != HDIR_CREATE) DosFindClose(dir);
  if (rc == ERROR_NO_MORE_FILES) rc = NO_ERROR;
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '/') paths.emplace_back(argv[i]);
  // An empty operand names nothing (and an empty target has no last character to look at).
  if (paths.size() != 2 || paths[0].empty() || paths[1].empty()) {
    std::fprintf(stderr, "usage: xcopy SOURCE TARGET\n");
    return 2;
  }
  const std::string& source = paths[0];
  const std::string& target = paths[1];
  APIRET rc = NO_ERROR;
  std::vector<std::string> files = MatchingFiles(source, rc);
  if (rc != NO_ERROR || files.empty()) {
    std::fprintf(stderr, "xcopy: %s: no file found: %s\n", source.c_str(),
                 os2::dos::DescribeError(rc ? rc : ERROR_FILE_NOT_FOUND).c_str());
    return 1;
  }
  const bool intoDirectory = IsDirectory(target) || files.size() > 1;
  const std::string sourceDirectory(os2::dos::DirectoryPartOf(source));
  for (const std::string& name : files) {
    std::string from = sourceDirectory + name;
    std::string to = target;
    if (intoDirectory) {
      if (to.back() != '\\') to += '\\';
      to += name;
    }
    if (APIRET copied = DosCopy(from, to, DCPY_EXISTING)) {
      std::fprintf(stderr, "xcopy: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(),
                   os2::dos::DescribeError(copied).c_str());
      return 1;
    }
    std::printf("%s\n", from.c_str());
  }
  return 0;
}
