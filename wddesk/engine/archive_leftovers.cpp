#include "archive_leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive_listing.h"
#include "archive_set_format.h"
#include "archive_store.h"
#include "dos/dos.h"
#include "dos/name_listing.h"
#include "dos/paths.h"
#include "path_names.h"
#include "settings/workplace_settings.h"

namespace wddesk {
namespace {

constexpr std::time_t kOneDay = 24 * 60 * 60;
constexpr std::time_t kEmptyOwnerGrace = 60;

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

std::time_t SecondsOf(const FDATE& date, const FTIME& time) {
  std::tm parts{};
  parts.tm_year = date.year + 80;
  parts.tm_mon = date.month - 1;
  parts.tm_mday = date.day;
  parts.tm_hour = time.hours;
  parts.tm_min = time.minutes;
  parts.tm_sec = time.twosecs * 2;
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

std::time_t Now() {
  DATETIME now{};
  DosGetDateTime(&now);
  std::tm parts{};
  parts.tm_year = now.year - 1900;
  parts.tm_mon = now.month - 1;
  parts.tm_mday = now.day;
  parts.tm_hour = now.hours;
  parts.tm_min = now.minutes;
  parts.tm_sec = now.seconds;
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

bool OlderThan(const FILEFINDBUF4& entry, std::time_t seconds) {
  return Now() - SecondsOf(entry.fdateLastWrite, entry.ftimeLastWrite) >= seconds;
}

bool DayOld(const FILEFINDBUF4& entry) { return OlderThan(entry, kOneDay); }

// The owner text of an open owner file, without its line end.
std::string ReadOwnerText(HFILE file) {
  char text[320] = {};
  ULONG read = 0;
  DosRead(file, text, sizeof text - 1, &read);
  std::string owner(text, read);
  while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\r')) owner.pop_back();
  return owner;
}

}  // namespace

std::string ReadSetOwner(std::string_view ownerFile) {
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(ownerFile, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT))
    return {};
  std::string owner = ReadOwnerText(file);
  DosClose(file);
  return owner;
}

namespace {

// A file of the location: its full path and, for the few kinds whose age
// or size matters (owner files, control files, scripts), its size and
// write time.
struct Listed {
  std::string path;
  FILEFINDBUF4 entry{};
};

// Size and write time from a look at the file itself; false when it is gone.
bool QueryListed(Listed& listed) {
  FILESTATUS3 status{};
  if (DosQueryPathInfo(listed.path, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return false;
  listed.entry.cbFile = status.cbFile;
  listed.entry.fdateLastWrite = status.fdateLastWrite;
  listed.entry.ftimeLastWrite = status.ftimeLastWrite;
  return true;
}

// The set files of the location's listing, sorted by kind, each looked at
// now for its size and write time (a shared folder may hold many
// thousands of data files: only the few set files are looked at).
struct LocationFiles {
  std::vector<Listed> owners, controls, scripts;
};

LocationFiles SortSetFiles(const ArchiveListing& listing) {
  LocationFiles files;
  for (const std::string& name : listing.setFiles) {
    const std::string upper = os2::dos::UpperName(name);
    const std::string_view extension = std::string_view(upper).substr(upper.find_last_of('.') + 1);
    std::vector<Listed>* kind = extension == "$OW" ? &files.owners
                                : extension == "CTL" ? &files.controls
                                : extension == "CMD" ? &files.scripts
                                                     : nullptr;
    Listed listed{JoinPath(listing.location, name)};
    if (kind && QueryListed(listed)) kind->push_back(std::move(listed));
  }
  return files;
}

std::string ControlFileOf(std::string_view path) {
  std::string control(path);
  control.replace(control.size() - 3, 3, "CTL");
  return control;
}

// An owner file names its writer the moment after it is made; one still
// empty a minute later was left by a writer killed in between.
bool WriterIsGone(const Listed& owner, const std::string& text) {
  if (text.empty()) return owner.entry.cbFile == 0 && OlderThan(owner.entry, kEmptyOwnerGrace);
  return OwnerIsGone(text);
}

// Takes over the claim of a writer that is gone: the owner file, opened for
// this process alone, is read and then made to name this process. Another
// run clearing the location at the same time cannot open it meanwhile and,
// later, finds a live owner; without this both could judge the same dead
// claim, and the slower one would delete a set a new writer has begun in
// the number after the faster one freed it.
bool TakeOverClaimOfGoneWriter(const Listed& owner) {
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(owner.path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT))
    return false;
  bool taken = WriterIsGone(owner, ReadOwnerText(file));
  if (taken) {
    const std::string self = ThisSetOwner() + "\r\n";
    ULONG position = 0;
    ULONG written = 0;
    taken = DosSetFilePtr(file, 0, FILE_BEGIN, &position) == NO_ERROR && DosSetFileSize(file, 0) == NO_ERROR &&
            DosWrite(file, self.data(), static_cast<ULONG>(self.size()), &written) == NO_ERROR &&
            written == self.size();
  }
  if (DosClose(file) != NO_ERROR) taken = false;
  return taken;
}

// Unfinished sets this station's dead processes left, and owner files of
// sets they published.
void ClearOwnSets(const LocationFiles& files) {
  for (const Listed& owner : files.owners) {
    if (!TakeOverClaimOfGoneWriter(owner)) continue;
    const std::string control = ControlFileOf(owner.path);
    FILESTATUS3 status{};
    const bool published = DosQueryPathInfo(control, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
                           IsFinishedSet(control, status.cbFile);
    if (published)
      DosDelete(owner.path);
    else
      DeleteSetFiles(control, SetClaim::Held);
  }
}

// Placeholders and restore scripts no live writer can still be busy with.
void ClearStalePlaceholders(const LocationFiles& files, const ArchiveListing& listing) {
  for (const Listed& control : files.controls) {
    if (control.entry.cbFile != 0 || !DayOld(control.entry)) continue;
    if (listing.Has(OwnerFilePath(control.path)) || listing.Has(WorkingControlFilePath(control.path))) continue;
    DeleteSetFiles(control.path, SetClaim::Take);
  }
  for (const Listed& script : files.scripts)
    if (DayOld(script.entry) && !listing.Has(ControlFileOf(script.path))) DosDelete(script.path);
}

// The data files the location's control files name, listed and read as
// they are now; none when a set is still being written (a working file
// beside its control file: it may be adding data files) or when a control
// file cannot be read to its end (it may name any). A working file is only
// ever there beside its control file (or while its set is being deleted,
// data files and all), so looking beside each control file finds them all.
std::optional<std::set<std::string>> NamedDataFiles(std::string_view location) {
  std::vector<std::string> controls;
  if (os2::dos::ListFileNames(JoinPath(location, "*.CTL"), controls) != NO_ERROR) return std::nullopt;
  for (const std::string& control : controls)
    if (PathExists(WorkingControlFilePath(JoinPath(location, control)))) return std::nullopt;
  std::set<std::string> named;
  for (const std::string& control : controls) {
    HFILE file = 0;
    ULONG action = 0;
    const APIRET rc = DosOpen(JoinPath(location, control), &file, &action, 0, FILE_NORMAL,
                              OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT);
    if (rc == ERROR_FILE_NOT_FOUND) continue;  // deleted since, with its data files
    if (rc != NO_ERROR) return std::nullopt;
    ControlFileReader reader(file);
    std::string line;
    while (reader.ReadLine(line))
      if (std::optional<std::string> name = DataFileOfLine(line)) named.insert(os2::dos::UpperName(*name));
    const bool whole = reader.ReadError() == NO_ERROR;
    DosClose(file);
    if (!whole) return std::nullopt;
  }
  return named;
}

// Whether other runs have been at work in the location since the
// listing, as far as a look at the control files of the listing and of the
// lowest numbers free then can tell (a set begun since takes one of
// those): a set being written beside one, a listed one gone, or more new
// ones than the one this run may have written.
bool OthersAtWorkSince(const ArchiveListing& listing) {
  int added = 0;
  // The numbers free then first: where others at work are mostly seen.
  const std::vector<std::string> controls = ControlFilesSince(listing);
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    const std::string& control = *it;
    if (PathExists(WorkingControlFilePath(control))) return true;
    const bool listed = listing.Has(control);
    if (PathExists(control) != listed && (listed || ++added > 1)) return true;
  }
  return false;
}

// A data file is only ever made while its set's working file is there, so
// with none there after the listing, every data file listed belongs to a
// set whose control file is there now, or to none. (Not only to one whose
// control file was listed: a listing of a folder that others change may
// miss a placeholder made during it and still show a data file made after
// it; that set may have been published since.)
// The data files are listed again here, not taken from the listing the
// backup began with: one listed then might since have been deleted with
// its set and its number taken again by a set the control file listing
// misses. While other stations are at work, the clearing waits for a
// quieter run: the location is not listed again under their feet.
void ClearUnnamedDataFiles(const ArchiveListing& listing) {
  std::vector<std::string> dataFiles;
  if (os2::dos::ListFileNames(JoinPath(listing.location, "*.DAT"), dataFiles) != NO_ERROR) return;
  const std::optional<std::set<std::string>> named = NamedDataFiles(listing.location);
  if (!named) return;
  for (const std::string& data : dataFiles) {
    if (named->count(os2::dos::UpperName(data))) continue;
    const std::string path = JoinPath(listing.location, data);
    FILESTATUS3 clear{};
    DosSetPathInfo(path, FIL_STANDARD, &clear, sizeof clear, 0);
    DosDelete(path);
  }
}

}  // namespace

std::string ThisSetOwner() { return HostName() + " " + std::to_string(getpid()); }

bool OwnerIsGone(std::string_view owner) {
  const size_t blank = owner.rfind(' ');
  if (blank == std::string_view::npos || owner.substr(0, blank) != HostName()) return false;
  const std::string digits(owner.substr(blank + 1));
  char* end = nullptr;
  const long pid = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || pid <= 0) return false;
  if (pid == getpid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

APIRET WriteSetOwner(std::string_view controlFile) {
  const std::string owner = ThisSetOwner() + "\r\n";
  HFILE file = 0;
  ULONG action = 0;
  if (APIRET rc = DosOpen(OwnerFilePath(controlFile), &file, &action, 0, FILE_NORMAL,
                          OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                          OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT))
    return rc;
  ULONG written = 0;
  APIRET rc = DosWrite(file, owner.data(), static_cast<ULONG>(owner.size()), &written);
  if (APIRET closed = DosClose(file); rc == NO_ERROR) rc = closed;
  return rc;
}

void ClearArchiveLeftovers(WorkplaceSettings& settings) {
  const std::string location = settings.ArchiveLocation().value_or("");
  if (location.empty()) return;
  ArchiveListing listing;
  ListArchiveLocation(location, listing);
  ClearArchiveLeftovers(listing);
}

void ClearArchiveLeftovers(const ArchiveListing& listing) {
  if (listing.location.empty()) return;
  // Looked at before this run clears anything, which would look like
  // another run's work.
  const bool othersAtWork = listing.dataFiles == 0 || OthersAtWorkSince(listing);
  const LocationFiles files = SortSetFiles(listing);
  ClearOwnSets(files);
  ClearStalePlaceholders(files, listing);
  if (!othersAtWork) ClearUnnamedDataFiles(listing);
}

}  // namespace wddesk
