// OS/2 paths on the host. A path names a drive letter, a directory chain and
// a name; components are compared without regard to case, by the code
// page's case rules. OS/2 names are in the machine's code page, host names
// in UTF-8 (codepage.h converts). HPFS and JFS keep the case a name was
// created with, FAT stores upper case and takes only 8.3 names. Host names
// that are no valid OS/2 names (the EA companions among them) or have no
// form in the code page are invisible.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os2def.h"
#include "prefix.h"

namespace os2::dos {

enum class NameUse {
  Plain,     // a name that must be valid as is
  Wildcard,  // the last component may hold * and ?
};

// 0, ERROR_INVALID_NAME (123, a forbidden character) or
// ERROR_FILENAME_EXCED_RANGE (206, too long; on FAT: not 8.3).
APIRET CheckName(std::string_view name, FileSystemType type, NameUse use = NameUse::Plain);
// Whether a host directory entry is visible as an OS/2 name at all.
bool IsVisibleHostName(std::string_view hostName, FileSystemType type);
// Case-insensitive comparison of OS/2 names.
bool NamesEqual(std::string_view a, std::string_view b);
std::string UpperName(std::string_view name);

struct ResolvedPath {
  char drive = 0;                 // upper-case letter
  std::shared_ptr<const SystemConfig> system;  // keeps driveConfig alive
  const DriveConfig* driveConfig = nullptr;
  std::vector<std::string> components;  // as found on the host (or as given when new)
  std::filesystem::path host;     // host path of the object (may not exist)
  bool exists = false;
  bool isDirectory = false;

  bool IsRoot() const { return components.empty(); }
  std::string Os2Path() const;    // "C:\OS2\OS2.INI", "C:\" for a root
  std::string Name() const;       // last component, "" for a root
  std::filesystem::path HostParent() const;
};

// Resolves an OS/2 path. Errors: 15 unknown drive, 21 drive not ready,
// 123/206 bad names, 206 longer than CCHMAXPATH-1, 3 a directory on the way
// is missing or no directory. A missing last component is no error
// (exists = false, host = where it would be created, upper case on FAT).
APIRET ResolvePath(std::string_view path, ResolvedPath& out, NameUse use = NameUse::Plain);

// Entry `name` of resolved directory `directory` as a search of it has
// just listed it, without a look at the host: a walk that lists a folder
// need not look up each name again. 206 when the path grows too long, 123
// for a name the host cannot carry.
APIRET ListedEntryOf(const ResolvedPath& directory, std::string_view name, ResolvedPath& out);

// Where a new object named `name` would go in resolved directory
// `directory`, when no object of that name (in any case) is there: 110 when
// one is, 123/206 for a bad or too long name, 3 when the folder is gone.
// Told by the folder's kept listing (checked against the folder's state
// now), without a look at the name itself; an object another process makes
// under that name after the look is left to the caller's link (which never
// replaces) to find. `companionLeft`
// is false only when the listing tells that no companion of an earlier
// object of the name is there.
struct NewName {
  std::filesystem::path host;
  bool companionLeft = true;
};
APIRET CheckNewName(const ResolvedPath& directory, std::string_view name, NewName& out);

// Entry `name` of resolved directory `directory` as the directory's kept
// listing has it: the directory itself is looked at once (is the listing
// current?), the name only when it is there in any case. For a writer that
// adds many entries to one folder (a restore's copies), where ResolvePath
// would look for each new name twice. ERROR_PATH_NOT_FOUND when the
// directory is gone; 123/206 for a name ResolvePath refuses; and
// ERROR_NOT_SUPPORTED for what ResolvePath alone answers (a name outside
// ASCII, ".", a folder too large to be listed again after each change).
APIRET EntryOf(const ResolvedPath& directory, std::string_view name, ResolvedPath& out);

// Fails with 19 when the path's drive is write-protected.
APIRET CheckWritable(const ResolvedPath& path);

// The full OS/2 form of a path relative to the current drive and directory,
// without touching the host ("c:os2\x" → "C:\OS2\x" when C's directory is \OS2).
APIRET MakeFullPath(std::string_view path, std::string& full);

// The OS/2 path of a host path that lies on a mapped drive, else "".
std::string Os2PathOfHost(const std::filesystem::path& host);

// The letter of the drive the system was started from ('C' without a system).
char BootDriveLetter();

// The directory part of a path with its final separator ("C:\A\*.*" gives
// "C:\A\", "C:x" gives "C:"); empty for a bare name.
std::string_view DirectoryPartOf(std::string_view path);

// Joins a directory and a name with one backslash ("C:" + "X" → "C:X").
std::string JoinPath(std::string_view directory, std::string_view name);
// The directories of a ";"-separated list (PATH, LIBPATH), blanks trimmed,
// empty entries dropped.
std::vector<std::string> SplitPathList(std::string_view list);

// The layer's own changes to host directories, so that the per-directory
// listings behind case-insensitive lookups stay current without a re-read.
// Forgetting a call only costs a re-read, never a wrong answer.
void NoteHostEntryAdded(const std::filesystem::path& hostObject);
void NoteHostEntryRemoved(const std::filesystem::path& hostObject);

// Calls `take(hostName)` for each file (no folder) in host folder `dir` of
// `drive`, from the listing kept current by a watch (read now if there is
// none), when the folder is large and on a local drive: a folder that many
// stations share is then read once per process, not once per search. The
// names are handed over, not copied out: such a folder holds a hundred
// thousand. `take` must not call the layer (the listings are locked).
// False (and nothing taken) otherwise: the caller reads the folder.
bool ListWatchedFolderFiles(const std::filesystem::path& dir, const DriveConfig& drive,
                            const std::function<void(std::string_view hostName)>& take);

// Forgets the current drive and directories (they are taken afresh from the
// host working directory on next use), for a process that switched prefix.
void ResetCurrentDirectories();

// OS/2 wildcard match: * any run, ? one character (or none at the end of the
// name or before a dot), "*.*" also matches names without a dot. Case ignored.
bool MatchWildcard(std::string_view pattern, std::string_view name);

}  // namespace os2::dos
