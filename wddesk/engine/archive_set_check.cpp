/*
 * Judges a control file before a restore touches anything, and stops at the first thing that rules
 * it out. Run opens the file, checks its tail and notes the running profiles' paths; ReadAll then
 * feeds every line through TakeLine, which collects the header and passes records on to CheckItem.
 * Records are judged against the header, so lines must be taken in file order. The data files of
 * the two profiles are remembered on the way and examined last, and a failure reports its text
 * through Fail.
 */
#include "archive_set_check.h"

#include <cctype>
#include <optional>
#include <string>

#include "archive_set_format.h"
#include "deletable_directories.h"
#include "dos/dos.h"
#include "path_names.h"
#include "settings/workplace_settings.h"
#include "workplace_profiles.h"

namespace wddesk {
namespace {

// Reads a control file under deny-write and closes it however the check ends.
class OpenControlFile {
 public:
  explicit OpenControlFile(std::string_view path) {
    ULONG action = 0;
    // FAIL_IF_NEW keeps a wrong path from creating an empty file. Deny-write lasts until the
    // destructor, so the lines read later belong to the same content whose tail was checked.
    rc_ = DosOpen(path, &file_, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                  OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT);
  }
  ~OpenControlFile() {
    if (rc_ == NO_ERROR) DosClose(file_);
  }
  // A copy would close the same handle a second time.
  OpenControlFile(const OpenControlFile&) = delete;
  OpenControlFile& operator=(const OpenControlFile&) = delete;

  APIRET OpenResult() const { return rc_; }
  HFILE handle() const { return file_; }

  // Whether the file's last line is whole (ends in CR LF): a copy cut
  // short mostly ends inside a line.
  bool EndsInLineEnd() const {
    ULONG position = 0;
    // A file shorter than two bytes fails here or at the read below, and counts as not whole
    // either way.
    if (DosSetFilePtr(file_, -2, FILE_END, &position) != NO_ERROR) return false;
    char tail[2] = {};
    ULONG read = 0;
    if (DosRead(file_, tail, sizeof tail, &read) != NO_ERROR || read != sizeof tail) return false;
    // ReadAll reads through this same handle from wherever it stands, so it must be back at the
    // start.
    DosSetFilePtr(file_, 0, FILE_BEGIN, &position);
    return tail[0] == '\r' && tail[1] == '\n';
  }

 private:
  HFILE file_ = 0;
  APIRET rc_ = NO_ERROR;
};

bool IsHeader(LONG id) {
  return id == kControlDesktop || id == kControlUserProfile || id == kControlSystemProfile ||
         id == kControlConfigSys;
}

bool IsItem(LONG id) { return id == kControlDir || id == kControlFile || id == kControlEa; }

// "12345678.DAT": the only name a data file is written under.
bool IsDataFileName(std::string_view name) {
  // Eight digits and ".DAT" make 12 characters. "42.DAT" fails by length, "..\00042.DAT" by its
  // first character, so no accepted name can lead out of the archive location.
  if (name.size() != 12 || !SamePath(name.substr(8), ".DAT")) return false;
  for (char c : name.substr(0, 8))
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "X:\CONFIG.SYS".
bool IsRootConfigSys(std::string_view path) {
  // A drive letter and the 12 characters of ":\CONFIG.SYS".
  return path.size() == 13 && std::isalpha(static_cast<unsigned char>(path[0])) &&
         SamePath(path.substr(1), ":\\CONFIG.SYS");
}

struct Header {
  std::optional<std::string> desktop, user, system, configSys;

  // Call it with ids that IsHeader accepts: the default branch takes whatever is left as
  // CONFIGSYS.
  std::optional<std::string>* Field(LONG id) {
    switch (id) {
      case kControlDesktop: return &desktop;
      case kControlUserProfile: return &user;
      case kControlSystemProfile: return &system;
      default: return &configSys;
    }
  }
  bool Complete() const { return desktop && user && system && configSys; }
  // The first path of a complete header that no set of ours can hold.
  std::optional<std::string> Implausible() const {
    // Reads all four values, so Complete must hold first.
    if (!PlausibleDesktopPath(*desktop)) return desktop;
    if (!PlausibleProfilePath(*user)) return user;
    if (!PlausibleProfilePath(*system) || SamePath(*user, *system)) return system;
    if (!IsRootConfigSys(*configSys)) return configSys;
    return std::nullopt;
  }
};

// Serves one Run: nothing resets the collected state, and the settings and `what` are held by
// reference.
class SetCheck {
 public:
  SetCheck(const WorkplaceSettings& settings, std::string& what) : settings_(settings), what_(what) {}

  APIRET Run(std::string_view controlFile);

 private:
  APIRET ReadAll(HFILE file);
  APIRET TakeLine(const std::string& line);
  APIRET CheckItem(const ControlRecord& record, const std::string& line);
  APIRET CheckProfileData(const std::optional<std::string>& dataFile, const std::string& profile);
  APIRET Fail(APIRET rc, std::string_view what) {
    // For a text of blanks npos + 1 wraps to 0, which leaves `what` empty.
    what_ = what.substr(0, what.find_last_not_of(' ') + 1);  // a line's end read as blanks
    return rc;
  }

  const WorkplaceSettings& settings_;
  std::string& what_;
  Header header_;
  bool recordsBegun_ = false;
  // Still empty after the last line when the profile had no FILE record; a later FILE record
  // replaces an earlier one.
  std::optional<std::string> userData_, systemData_;
  ProfilePair running_;
};

APIRET SetCheck::Run(std::string_view controlFile) {
  OpenControlFile file(controlFile);
  if (APIRET rc = file.OpenResult()) return Fail(rc, controlFile);
  if (!file.EndsInLineEnd()) return Fail(ERROR_INVALID_DATA, controlFile);
  // Must come before ReadAll, because CheckItem compares each record with these paths.
  running_ = RunningProfilePair(0);
  if (APIRET rc = ReadAll(file.handle())) return rc;
  // A file of comments, or one ending inside its header, passes ReadAll without error; the
  // dereferences below need all four values.
  if (!header_.Complete()) return Fail(ERROR_INVALID_DATA, controlFile);
  if (APIRET rc = CheckProfileData(userData_, *header_.user)) return rc;
  return CheckProfileData(systemData_, *header_.system);
}

APIRET SetCheck::ReadAll(HFILE file) {
  ControlFileReader reader(file);
  std::string line;
  while (reader.ReadLine(line))
    if (APIRET rc = TakeLine(line)) return rc;
  // ReadLine answers false at the end and after a failed read alike, so the error has to be asked
  // for.
  if (reader.ReadError() != NO_ERROR) return Fail(reader.ReadError(), line);
  return NO_ERROR;
}

APIRET SetCheck::TakeLine(const std::string& line) {
  ControlRecord record;
  const LONG id = ParseControlLine(line, record);
  if (IsHeader(id)) {
    std::optional<std::string>* field = header_.Field(id);
    // A repeated header line is refused even when it gives the same path.
    if (recordsBegun_ || *field) return Fail(ERROR_INVALID_DATA, line);
    *field = record.path;
    // The paths are judged once, on the line that completes the four, in whatever order they came.
    if (!header_.Complete()) return NO_ERROR;
    if (std::optional<std::string> wrong = header_.Implausible()) return Fail(ERROR_INVALID_DATA, *wrong);
    return NO_ERROR;
  }
  if (!IsItem(id)) return NO_ERROR;  // comments and lines the restore skips too
  if (!header_.Complete()) return Fail(ERROR_INVALID_DATA, line);
  recordsBegun_ = true;
  return CheckItem(record, line);
}

APIRET SetCheck::CheckItem(const ControlRecord& record, const std::string& line) {
  if (!IsFullComponentPath(record.path, kControlLineSize)) return Fail(ERROR_INVALID_DATA, line);
  if (record.id == kControlDir) return NO_ERROR;
  if (!IsDataFileName(record.dataFile)) return Fail(ERROR_INVALID_DATA, line);
  // The saved profiles move into the slot; anything else keeps its path.
  const bool userRecord = SamePath(record.path, *header_.user);
  const bool systemRecord = SamePath(record.path, *header_.system);
  // A running profile's path is accepted if the header names it as one of the set's own. With
  // C:\OS2\OS2.INI running and a header naming D:\OS2\OS2.INI, a record for the C: file is
  // refused.
  if (!userRecord && !systemRecord &&
      (SamePath(record.path, running_.user) || SamePath(record.path, running_.system)))
    return Fail(ERROR_INVALID_DATA, line);
  // An EA record may carry a profile's path too, but its data file is not the profile itself.
  if (record.id != kControlFile) return NO_ERROR;
  if (userRecord) userData_ = record.dataFile;
  if (systemRecord) systemData_ = record.dataFile;
  return NO_ERROR;
}

APIRET SetCheck::CheckProfileData(const std::optional<std::string>& dataFile, const std::string& profile) {
  if (!dataFile) return Fail(ERROR_FILE_NOT_FOUND, profile);
  const std::string path = JoinPath(settings_.ArchiveLocation().value_or(""), *dataFile);
  // Tested first so that a missing file is told apart from a damaged one.
  if (!PathExists(path)) return Fail(ERROR_FILE_NOT_FOUND, path);
  if (!ProfileReadsWhole(0, path)) return Fail(ERROR_INVALID_DATA, path);
  return NO_ERROR;
}

}  // namespace

APIRET CheckArchiveSetForRestore(const WorkplaceSettings& settings, std::string_view controlFile,
                                 std::string& what) {
  what.clear();
  return SetCheck(settings, what).Run(controlFile);
}

}  // namespace wddesk
