#include "archive_store.h"

#include <algorithm>
#include <list>
#include <tuple>

#include "archive_set_format.h"
#include "directory_listing.h"
#include "dos/atomic_file.h"
#include "dos/dos.h"
#include "dos/paths.h"
#include "file_utilities.h"
#include "path_names.h"
#include "progress.h"
#include "settings/workplace_settings.h"
#include "strings.h"

namespace wddesk {

namespace {

constexpr ULONG kAnyFile = FILE_NORMAL | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;

std::string Location(const WorkplaceSettings& settings) {
  return settings.ArchiveLocation().value_or(std::string{});
}

// Failures that mean "this name is taken": the next number may do.
BOOL IsNameTaken(APIRET rc) {
  return rc == ERROR_OPEN_FAILED || rc == ERROR_FILE_EXISTS || rc == ERROR_ACCESS_DENIED ||
         rc == ERROR_SHARING_VIOLATION || rc == ERROR_LOCK_VIOLATION;
}

APIRET OpenNewFile(std::string_view path, HFILE& file) {
  ULONG action = 0;
  return DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                 OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT);
}

APIRET CreateNewFile(std::string_view path) {
  HFILE file = 0;
  if (APIRET rc = OpenNewFile(path, file)) return rc;
  return DosClose(file);
}

APIRET WriteAll(HFILE file, std::string_view text) {
  if (file == 0) return ERROR_INVALID_HANDLE;
  ULONG written = 0;
  if (APIRET rc = DosWrite(file, text.data(), static_cast<ULONG>(text.size()), &written)) return rc;
  return written == text.size() ? NO_ERROR : ERROR_DISK_FULL;
}

APIRET ClearAttributes(std::string_view path) {
  FILESTATUS3 status{};  // zero stamps leave the dates alone
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
}


using Age = std::tuple<unsigned, unsigned, unsigned, unsigned, unsigned, unsigned>;

Age AgeOf(const FILEFINDBUF4& entry) {
  return {entry.fdateLastWrite.year,  entry.fdateLastWrite.month,  entry.fdateLastWrite.day,
          entry.ftimeLastWrite.hours, entry.ftimeLastWrite.minutes, entry.ftimeLastWrite.twosecs};
}

// Decimal value of a data file name without its extension, as atol reads it.
LONG DataFileNumberOf(std::string_view name) {
  long long value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kMaxDataFileNumber) return kMaxDataFileNumber + 1;
  }
  return static_cast<LONG>(value);
}

// Closes the open set's files and forgets them; with `publish` the working
// control file is moved over the reserved one, else it is left for the
// caller.
APIRET CloseOpenSet(WorkplaceSettings& settings, BOOL publish) {
  APIRET result = NO_ERROR;
  if (settings.RestoreScriptName()) {
    result = DosClose(settings.RestoreScriptHandle());
    settings.SetRestoreScriptHandle(0);
    settings.ClearRestoreScriptName();
  }
  if (settings.ControlFileName()) {
    const std::string controlFile = *settings.ControlFileName();
    // Every data file of the set reaches the disk before the control file
    // that names them is put in place: a set that looks complete after a
    // crash is complete.
    APIRET flushed = publish ? DosResetBuffer(kFlushEverything) : NO_ERROR;
    result = DosClose(settings.ControlFileHandle());
    if (result == NO_ERROR) result = flushed;
    settings.SetControlFileHandle(0);
    settings.ClearControlFileName();
    if (publish && result == NO_ERROR) result = os2::dos::ReplaceFile(WorkingControlFilePath(controlFile), controlFile);
  }
  return result;
}

void DeleteDataFile(std::string_view path) {
  ClearAttributes(path);
  DosDelete(path);
}

// Deletes the data files a control file names, in `directory`.
void DeleteDataFilesNamedIn(HFILE file, std::string_view directory) {
  ControlFileReader reader(file);
  std::string line;
  while (reader.ReadLine(line))
    if (std::optional<std::string> name = DataFileOfLine(line)) DeleteDataFile(std::string(directory) + *name);
}

APIRET OpenForReading(std::string_view path, HFILE& file, ULONG access) {
  ULONG action = 0;
  return DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                 access | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT);
}

}  // namespace

BOOL LoggingOn(const WorkplaceSettings& settings) {
  return settings.LogEnabled() && settings.LogFile() && !settings.LogFile()->empty();
}

APIRET ScanDataFiles(WorkplaceSettings& settings) {
  DirectoryListing listing(JoinPath(Location(settings), "*.DAT"), kAnyFile);
  LONG highest = -1;
  ListedEntry entry;
  while (listing.Next(entry)) highest = std::max(highest, DataFileNumberOf(entry.name()));
  if (listing.RawError() != NO_ERROR && highest < 0) return listing.RawError();
  if (highest >= 0 && highest + 1 > settings.NextDataFileNumber()) settings.SetNextDataFileNumber(highest + 1);
  return NO_ERROR;
}

APIRET AllocateDataFile(WorkplaceSettings& settings, std::string& fullPath, std::string& name) {
  const std::string location = Location(settings);
  APIRET rc = NO_ERROR;
  for (LONG attempt = 0; attempt < kMaxDataFileNumber; ++attempt) {
    if (settings.NextDataFileNumber() > kMaxDataFileNumber) settings.SetNextDataFileNumber(0);
    name = DataFileName(settings.NextDataFileNumber());
    fullPath = JoinPath(location, name);
    settings.SetNextDataFileNumber(settings.NextDataFileNumber() + 1);
    rc = CreateNewFile(fullPath);
    if (rc == NO_ERROR) {
      if (LoggingOn(settings)) ReportFormatted(settings, settings.OperationAnchor(), kStrDataFileAllocated, name.c_str());
      return NO_ERROR;
    }
    if (LoggingOn(settings))
      ReportFormatted(settings, settings.OperationAnchor(), kStrErrorOpeningDataFile, static_cast<int>(rc),
                      name.c_str());
    if (!IsNameTaken(rc)) break;
  }
  return rc;
}

void ReleaseDataFile(WorkplaceSettings& settings, std::string_view fullPath, std::string_view name) {
  if (settings.NextDataFileNumber() != 0) settings.SetNextDataFileNumber(settings.NextDataFileNumber() - 1);
  if (LoggingOn(settings))
    ReportFormatted(settings, settings.OperationAnchor(), kStrFileNotUsed, std::string(name).c_str());
  DeleteDataFile(fullPath);
}

APIRET OpenArchiveSet(WorkplaceSettings& settings) {
  if (settings.ControlFileName() && settings.RestoreScriptName()) return NO_ERROR;
  const std::string location = Location(settings);
  APIRET rc = NO_ERROR;
  for (ULONG number = 0; number <= kMaxArchiveSetNumber; ++number) {
    const std::string controlFile = JoinPath(location, ControlFileName(number));
    rc = CreateNewFile(controlFile);
    if (rc != NO_ERROR) {
      if (IsNameTaken(rc)) continue;
      return rc;
    }
    // The number is ours; the contents go to the working file until closed.
    const std::string workingFile = WorkingControlFilePath(controlFile);
    HFILE control = 0;
    ULONG action = 0;
    rc = DosOpen(workingFile, &control, &action, 0, FILE_NORMAL,
                 OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                 OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT);
    if (rc != NO_ERROR) {
      DosDelete(controlFile);
      return rc;
    }
    const std::string script = JoinPath(location, RestoreScriptFileName(number));
    HFILE scriptFile = 0;
    rc = OpenNewFile(script, scriptFile);
    if (rc != NO_ERROR) {
      DosClose(control);
      DosDelete(workingFile);
      DosDelete(controlFile);
      return rc;
    }
    settings.SetControlFileName(controlFile);
    settings.SetControlFileHandle(control);
    settings.SetRestoreScriptName(script);
    settings.SetRestoreScriptHandle(scriptFile);
    return NO_ERROR;
  }
  return rc;
}

APIRET WriteControlFile(WorkplaceSettings& settings, std::string_view text) {
  return WriteAll(settings.ControlFileName() ? settings.ControlFileHandle() : 0, text);
}

APIRET WriteRestoreScript(WorkplaceSettings& settings, std::string_view text) {
  return WriteAll(settings.RestoreScriptName() ? settings.RestoreScriptHandle() : 0, text);
}

APIRET CloseArchiveSet(WorkplaceSettings& settings) { return CloseOpenSet(settings, TRUE); }

ULONG CountArchiveSets(const WorkplaceSettings& settings, std::string& oldest) {
  oldest.clear();
  const std::string location = Location(settings);
  DirectoryListing listing(JoinPath(location, "*.CTL"), kAnyFile);
  ULONG count = 0;
  Age oldestAge{};
  ListedEntry entry;
  while (listing.Next(entry)) {
    const Age age = AgeOf(*entry.entry);
    if (count == 0 || age < oldestAge) {
      oldestAge = age;
      oldest = JoinPath(location, entry.name());
    }
    ++count;
  }
  return count;
}

APIRET ListArchiveSets(const WorkplaceSettings& settings, std::vector<ListedArchiveSet>& sets) {
  sets.clear();
  const std::string location = Location(settings);
  DirectoryListing listing(JoinPath(location, "*.CTL"), kAnyFile);
  std::list<std::pair<Age, ListedArchiveSet>> newestFirst;
  ListedEntry entry;
  while (listing.Next(entry)) {
    const FILEFINDBUF4& found = *entry.entry;
    ListedArchiveSet listed{JoinPath(location, entry.name()), found.fdateLastWrite, found.ftimeLastWrite,
                            found.cbFile != 0};
    const Age age = AgeOf(found);
    auto before = newestFirst.begin();
    while (before != newestFirst.end() && before->first > age) ++before;
    newestFirst.insert(before, {age, std::move(listed)});
  }
  for (auto& [age, listed] : newestFirst) sets.push_back(std::move(listed));
  return listing.Error();
}

APIRET FindArchiveSetByGeneration(const WorkplaceSettings& settings, std::string& controlFile) {
  controlFile.clear();
  std::vector<ListedArchiveSet> sets;
  if (APIRET rc = ListArchiveSets(settings, sets)) return rc;
  std::erase_if(sets, [](const ListedArchiveSet& set) { return !set.finished; });
  if (sets.empty()) return NO_ERROR;
  controlFile = sets[std::min<size_t>(settings.RevisionLevel(), sets.size() - 1)].controlFile;
  return NO_ERROR;
}

APIRET DeleteArchiveSet(WorkplaceSettings& settings, HAB hab, std::string_view controlFileName) {
  // A copy: the name may be the record's own, which closing the set forgets.
  const std::string controlFile(controlFileName);
  ReportProgress(settings, hab, std::nullopt, kStrCleaningUp);
  if (settings.ControlFileName() && SamePath(*settings.ControlFileName(), controlFile))
    CloseOpenSet(settings, FALSE);

  HFILE file = 0;
  if (OpenForReading(controlFile, file, OPEN_ACCESS_READWRITE)) return 1;
  const std::string directory(os2::dos::DirectoryPartOf(controlFile));
  DeleteDataFilesNamedIn(file, directory);
  DosClose(file);
  // An unfinished set names its data files in the working file.
  const std::string workingFile = WorkingControlFilePath(controlFile);
  if (OpenForReading(workingFile, file, OPEN_ACCESS_READONLY) == NO_ERROR) {
    DeleteDataFilesNamedIn(file, directory);
    DosClose(file);
  }
  DosDelete(controlFile);
  DosDelete(workingFile);
  DosDelete(RestoreScriptPathOf(controlFile));
  ReportProgress(settings, hab, std::nullopt, kStrCleanupCompleted);
  return NO_ERROR;
}

void PruneArchiveSets(WorkplaceSettings& settings, HAB hab) {
  // A limit of 0 (a response file or switch that gave no number) would
  // delete the set the backup has just written along with all the others.
  const ULONG keep = std::max<ULONG>(settings.MaxGenerations(), 1);
  std::string oldest;
  ULONG count = CountArchiveSets(settings, oldest);
  while (count > keep) {
    ReportProgress(settings, hab, std::nullopt, kStrGenerationsExceeded);
    DeleteArchiveSet(settings, hab, oldest);
    const ULONG before = count;
    count = CountArchiveSets(settings, oldest);
    if (count == before) break;
  }
}

}  // namespace wddesk
