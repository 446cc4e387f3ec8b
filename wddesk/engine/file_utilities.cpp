#include "file_utilities.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "dos/dos.h"
#include "dos/ealist.h"
#include "dos/paths.h"
#include "directory_listing.h"
#include "text_file.h"

namespace wddesk {
namespace {

using os2::dos::JoinPath;

constexpr ULONG kAllFiles = FILE_ARCHIVED | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;
constexpr ULONG kProtectingBits = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;
constexpr ULONG kMinimumEaBuffer = 65535;

// The names DosFindFirst/DosFindNext report for a specification, with their
// attributes. 2 and 18 (nothing found) give an empty list.
struct FoundEntry {
  std::string name;
  ULONG attributes;
};

APIRET ListEntries(std::string_view spec, ULONG attributeMask, std::vector<FoundEntry>& found) {
  found.clear();
  DirectoryListing listing(spec, attributeMask);
  ListedEntry entry;
  while (listing.Next(entry)) found.push_back({std::string(entry.name()), entry.entry->attrFile});
  const APIRET rc = listing.RawError();
  return rc == ERROR_NO_MORE_FILES || rc == ERROR_FILE_NOT_FOUND ? NO_ERROR : rc;
}

// The directory part of a path, with its final backslash ("C:\A\*.*" → "C:\A\").


APIRET ClearAttributes(const std::string& path) {
  FILESTATUS3 status{};
  if (APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status)) return rc;
  status.attrFile = FILE_NORMAL;
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, DSPI_WRTTHRU);
}

char DriveLetterOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  ULONG drive = 0, map = 0;
  if (DosQueryCurrentDisk(&drive, &map) != NO_ERROR || drive == 0) return 0;
  return static_cast<char>('A' + drive - 1);
}

}  // namespace

APIRET DeleteFiles(std::string_view fileSpec) {
  std::vector<FoundEntry> files;
  if (APIRET rc = ListEntries(fileSpec, kAllFiles, files)) return rc;
  const std::string directory(os2::dos::DirectoryPartOf(fileSpec));
  for (const FoundEntry& file : files) {
    const std::string path = directory + file.name;
    if (file.attributes & kProtectingBits) {
      if (APIRET rc = ClearAttributes(path)) return rc;
    }
    if (APIRET rc = DosDelete(path)) return rc;
  }
  return NO_ERROR;
}

APIRET DeleteTree(std::string_view directory) {
  FILESTATUS3 status{};
  if (APIRET rc = DosQueryPathInfo(directory, FIL_STANDARD, &status, sizeof status)) return rc;
  if (!(status.attrFile & FILE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;

  const std::string all = JoinPath(directory, "*.*");
  std::vector<FoundEntry> subdirectories;
  if (APIRET rc = ListEntries(all, MUST_HAVE_DIRECTORY | FILE_DIRECTORY | kAllFiles, subdirectories)) return rc;
  for (const FoundEntry& sub : subdirectories) {
    if (sub.name == "." || sub.name == "..") continue;
    if (APIRET rc = DeleteTree(JoinPath(directory, sub.name))) return rc;
  }
  if (APIRET rc = DeleteFiles(all)) return rc;
  return DosDeleteDir(directory);
}

// JFS keeps long names as HPFS does; leaving it out would give every folder
// made on a JFS drive a needless short name.
BOOL HasLongNames(std::string_view path) {
  char drive = DriveLetterOf(path);
  if (drive == 0 || drive == 'A' || drive == 'B') return FALSE;
  const char device[] = {drive, ':', '\0'};
  FSQBUFFER2 attach{};
  ULONG length = sizeof attach;
  if (DosQueryFSAttach(device, 0, FSAIL_QUERYNAME, &attach, &length) != NO_ERROR) return FALSE;
  if (attach.iType != FSAT_LOCALDRV && attach.iType != FSAT_REMOTEDRV) return FALSE;
  std::string_view fs = attach.szFSDName;
  return fs == "HPFS" || fs == "TVFS" || fs == "JFS" ? TRUE : FALSE;
}

BOOL IsValidName(std::string_view path) {
  HFILE file = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE);
  if (rc == NO_ERROR) DosClose(file);
  return rc == ERROR_INVALID_NAME || rc == ERROR_FILENAME_EXCED_RANGE ? FALSE : TRUE;
}

BOOL DirectoryExists(std::string_view path) {
  if (path.empty() || path == "." || path == "..") return TRUE;
  if (path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return TRUE;
  FILESTATUS3 status{};
  if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return FALSE;
  return (status.attrFile & FILE_DIRECTORY) ? TRUE : FALSE;
}

namespace {

char ShortNameCharacter(char c) {
  switch (c) {
    case ' ': return '_';
    case '"': return '\'';
    case '+': return '#';
    case ',': return '@';
    case ':': return '$';
    case ';': return '%';
    case '<': return '{';
    case '=': return '-';
    case '>': return '}';
    case '[': return '(';
    case ']': return ')';
    case '|': return '!';
    default: return c;
  }
}

}  // namespace

BOOL MakeShortName(std::string& name) {
  const std::string original = name;
  bool changed = false;

  // Steps 1 and 2: substitutions; every dot becomes "_", the last one
  // (not a leading one) is remembered as the extension separator.
  std::string text;
  size_t separator = std::string::npos;
  const size_t lastDot = original.find_last_of('.');
  for (size_t i = 0; i < original.size(); ++i) {
    char c = original[i];
    if (c == '.') {
      if (i == 0 && lastDot != 0) {  // a leading dot with a later one: dropped
        changed = true;
        continue;
      }
      if (i == lastDot && i != 0) {
        separator = text.size();
      } else {
        changed = true;
      }
      text += '_';
      continue;
    }
    char substitute = ShortNameCharacter(c);
    if (substitute != c) changed = true;
    text += substitute;
  }

  // Step 3: without a dot, a "_" may serve as the separator.
  if (separator == std::string::npos) {
    size_t underscore = text.find_last_of('_');
    if (underscore != std::string::npos) {
      size_t base = std::min<size_t>(underscore, 8);
      size_t extension = std::min<size_t>(text.size() - underscore - 1, 3);
      if (base + extension >= 9) separator = underscore;
    }
  }

  // Step 4: base cut to 8, extension to 3.
  std::string result;
  if (separator == std::string::npos) {
    result = text.substr(0, 8);
  } else {
    std::string base = text.substr(0, separator);
    std::string extension = text.substr(separator + 1);
    if (base.size() > 8 || extension.size() > 3) changed = true;
    result = base.substr(0, 8) + "." + extension.substr(0, 3);
  }
  if (result.size() != original.size()) changed = true;
  name = result;
  return changed ? TRUE : FALSE;
}

namespace {

// The last directory chain CreatePath made or found, as asked for and as it
// ended up (names converted). A restore asks for the files of one folder in
// a row: while that folder still exists, the walk down to it is not made
// again.
struct LastDirectory {
  std::mutex mutex;
  std::string asked;
  std::string created;
};

LastDirectory& LastCreatedDirectory() {
  static LastDirectory last;
  return last;
}

bool ReuseLastDirectory(std::string& path, size_t fileNameAt) {
  LastDirectory& last = LastCreatedDirectory();
  std::string created;
  {
    std::lock_guard lock(last.mutex);
    if (last.asked.empty() || !os2::dos::NamesEqual(std::string_view(path).substr(0, fileNameAt), last.asked))
      return false;
    created = last.created;
  }
  if (!DirectoryExists(created)) return false;
  path.replace(0, fileNameAt, created);
  return true;
}

void RememberLastDirectory(std::string_view asked, std::string_view created) {
  LastDirectory& last = LastCreatedDirectory();
  std::lock_guard lock(last.mutex);
  last.asked = asked;
  last.created = created;
}

// Step 4: the file name part, converted when the drive cannot hold it.
void ConvertFileName(std::string& path, size_t at) {
  if (at >= path.size() || IsValidName(path)) return;
  std::string fileName = path.substr(at);
  if (MakeShortName(fileName)) path.replace(at, std::string::npos, fileName);
}

}  // namespace

APIRET CreatePath(std::string& path) {
  if (path.size() > kMaxCreatePath) return ERROR_FILE_NOT_FOUND;
  const size_t lastSeparator = path.find_last_of("\\/");
  const std::string askedDirectory = lastSeparator == std::string::npos ? std::string() : path.substr(0, lastSeparator);
  if (!askedDirectory.empty() && ReuseLastDirectory(path, lastSeparator)) {
    ConvertFileName(path, path.find_last_of("\\/") + 1);
    return NO_ERROR;
  }
  const BOOL longNames = HasLongNames(path);

  // The root part ("X:" and a leading "\") is passed over.
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') start = 2;
  if (start < path.size() && (path[start] == '\\' || path[start] == '/')) ++start;

  bool creating = false;
  size_t at = start;
  for (;;) {
    size_t end = path.find_first_of("\\/", at);
    if (end == std::string::npos) break;  // what follows is the file name
    std::string component = path.substr(at, end - at);
    if (component.empty() || component == "." || component == "..") {
      at = end + 1;
      continue;
    }
    std::string longName;
    if (!longNames || !IsValidName(path.substr(0, end))) {
      std::string converted = component;
      if (MakeShortName(converted)) {
        longName = component;
        path.replace(at, component.size(), converted);
        end = at + converted.size();
      }
    }
    const std::string directory = path.substr(0, end);
    if (!creating && !DirectoryExists(directory)) creating = true;
    if (creating) {
      if (APIRET rc = DosCreateDir(directory)) return rc;
      if (!longName.empty()) WriteLongName(directory, longName);
    }
    at = end + 1;
  }

  if (!askedDirectory.empty() && at > 0) RememberLastDirectory(askedDirectory, std::string_view(path).substr(0, at - 1));
  ConvertFileName(path, at);
  return NO_ERROR;
}

APIRET WriteLongName(std::string_view path, std::string_view longName) {
  os2::dos::EaSet eas{{0, ".LONGNAME", os2::dos::MakeAsciiEaValue(longName)}};
  os2::dos::Bytes list = os2::dos::EncodeFea2List(eas);
  EAOP2 eaop{};
  eaop.fpFEA2List = list.data();
  return DosSetPathInfo(path, FIL_QUERYEASIZE, &eaop, sizeof eaop, DSPI_WRTTHRU);
}

namespace {

APIRET EnumerateEaNames(std::string_view path, ULONG bufferSize, std::vector<std::string>& names) {
  names.clear();
  std::string zeroTerminated(path);
  std::vector<std::byte> buffer(bufferSize);
  ULONG count = 0xFFFFFFFF;
  if (APIRET rc = DosEnumAttribute(ENUMEA_REFTYPE_PATH, zeroTerminated.c_str(), 1, buffer.data(),
                                   bufferSize, &count, ENUMEA_LEVEL_NO_VALUE))
    return rc;
  // DENA2 entries: offset to next, flags, name length, value length, name.
  size_t at = 0;
  for (ULONG i = 0; i < count && at + 8 < buffer.size(); ++i) {
    ULONG next = 0;
    std::memcpy(&next, buffer.data() + at, 4);
    auto nameLength = static_cast<size_t>(buffer[at + 5]);
    if (at + 8 + nameLength > buffer.size()) break;
    names.emplace_back(reinterpret_cast<const char*>(buffer.data() + at + 8), nameLength);
    if (next == 0) break;
    at += next;
  }
  return NO_ERROR;
}

// Read to its end rather than sized first: a data file of attributes is
// small, and asking its size would cost a look at the file of its own.
APIRET ReadWholeFile(std::string_view path, std::vector<std::byte>& contents) {
  contents.clear();
  HFILE file = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE);
  if (rc != NO_ERROR) return rc;
  constexpr ULONG kChunk = 4096;  // most attribute blocks are far smaller
  ULONG read = kChunk;
  while (rc == NO_ERROR && read == kChunk) {
    const size_t at = contents.size();
    contents.resize(at + kChunk);
    rc = DosRead(file, contents.data() + at, kChunk, &read);
    contents.resize(at + read);
  }
  DosClose(file);
  return rc;
}

}  // namespace

APIRET SaveExtendedAttributes(std::string_view path, std::string_view dataFile, ULONG& size) {
  size = 0;
  FILESTATUS4 status{};
  if (APIRET rc = DosQueryPathInfo(path, FIL_QUERYEASIZE, &status, sizeof status)) return rc;
  const ULONG bufferSize = std::max(status.cbList, kMinimumEaBuffer);

  std::vector<std::string> names;
  if (APIRET rc = EnumerateEaNames(path, bufferSize, names)) return rc;
  if (names.empty()) return NO_ERROR;

  os2::dos::Bytes request = os2::dos::EncodeGea2List(names);
  std::vector<std::byte> values(bufferSize);
  std::memcpy(values.data(), &bufferSize, 4);
  EAOP2 eaop{};
  eaop.fpGEA2List = request.data();
  eaop.fpFEA2List = values.data();
  if (APIRET rc = DosQueryPathInfo(path, FIL_QUERYEASFROMLIST, &eaop, sizeof eaop)) return rc;

  ULONG total = 0;
  std::memcpy(&total, values.data(), 4);
  if (total > values.size()) return ERROR_EA_LIST_INCONSISTENT;
  const std::string_view block(reinterpret_cast<const char*>(values.data()), total);
  if (APIRET rc = CreateTextFile(dataFile, block)) return rc;
  size = total;
  return NO_ERROR;
}

APIRET ReadExtendedAttributes(std::string_view dataFile, std::vector<std::byte>& block) {
  if (APIRET rc = ReadWholeFile(dataFile, block)) return rc;
  if (block.empty()) return NO_ERROR;
  // The block's own length must be the file's: a damaged data file must not
  // make the layer read past what was read.
  ULONG total = 0;
  if (block.size() >= 4) std::memcpy(&total, block.data(), 4);
  return block.size() < 4 || total != block.size() ? ERROR_EA_LIST_INCONSISTENT : NO_ERROR;
}

APIRET RestoreExtendedAttributes(std::string_view path, std::string_view dataFile) {
  std::vector<std::byte> block;
  if (APIRET rc = ReadExtendedAttributes(dataFile, block)) return rc;
  if (block.empty()) return NO_ERROR;
  EAOP2 eaop{};
  eaop.fpFEA2List = block.data();
  // Not written through: the restore flushes everything once before the
  // shell is switched to what it restored.
  return DosSetPathInfo(path, FIL_QUERYEASIZE, &eaop, sizeof eaop, 0);
}

APIRET RunProgram(std::string_view commandLine, RESULTCODES& result) {
  result = RESULTCODES{};
  size_t start = commandLine.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    result.codeResult = static_cast<ULONG>(-1);
    return ERROR_FILE_NOT_FOUND;
  }
  commandLine.remove_prefix(start);
  // A program path in double quotes may hold blanks; otherwise it ends at the first blank.
  std::string program;
  std::string_view arguments;
  if (commandLine.front() == '"') {
    size_t close = commandLine.find('"', 1);
    program = std::string(commandLine.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    arguments = close == std::string_view::npos ? std::string_view{} : commandLine.substr(close + 1);
  } else {
    size_t blank = commandLine.find(' ');
    program = std::string(commandLine.substr(0, blank));
    arguments = blank == std::string_view::npos ? std::string_view{} : commandLine.substr(blank + 1);
  }

  std::string block = program;
  block += '\0';
  block += arguments;
  block += '\0';
  block += '\0';
  char failure[CCHMAXPATH] = {};
  APIRET rc = DosExecPgm(failure, sizeof failure, EXEC_SYNC, block.data(), nullptr, &result, program);
  if (rc != NO_ERROR) DosBeep(2000, 32);
  return rc;
}

}  // namespace wddesk
