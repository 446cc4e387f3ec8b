#include "archive_store.h"

#include <unistd.h>

#include <algorithm>
#include <list>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "archive_leftovers.h"
#include "archive_listing.h"
#include "archive_set_format.h"
#include "directory_listing.h"
#include "dos/atomic_file.h"
#include "dos/dos.h"
#include "dos/name_listing.h"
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

Age AgeOf(const FDATE& date, const FTIME& time) {
  return {date.year, date.month, date.day, time.hours, time.minutes, time.twosecs};
}

void DeleteDataFile(std::string_view path) {
  ClearAttributes(path);
  DosDelete(path);
}

// Writes gathered text to `file` and empties it, whatever the outcome.
APIRET WritePending(HFILE file, std::string& pending) {
  if (pending.empty()) return NO_ERROR;
  const APIRET rc = WriteAll(file, pending);
  pending.clear();
  return rc;
}

// Writes the control file text gathered; when that fails, the data files
// its records name are deleted (the set's deletion would never find them).
APIRET FlushControlText(WorkplaceSettings& settings) {
  std::string& pending = settings.PendingControlText();
  if (pending.empty()) return NO_ERROR;
  const APIRET rc = WriteAll(settings.ControlFileHandle(), pending);
  if (rc != NO_ERROR) {
    const std::string location = Location(settings);
    size_t at = 0;
    while (at < pending.size()) {
      size_t end = pending.find('\n', at);
      end = end == std::string::npos ? pending.size() : end + 1;
      if (std::optional<std::string> name = DataFileOfLine(std::string_view(pending).substr(at, end - at)))
        DeleteDataFile(JoinPath(location, *name));
      at = end;
    }
  }
  pending.clear();
  return rc;
}

// Closes the open set's files and forgets them; with `publish` the working
// control file is moved over the reserved one, else it is left for the
// caller.
APIRET CloseOpenSet(WorkplaceSettings& settings, BOOL publish) {
  APIRET result = FlushArchiveSet(settings);
  if (settings.RestoreScriptName()) {
    const APIRET closed = DosClose(settings.RestoreScriptHandle());
    if (result == NO_ERROR) result = closed;
    settings.SetRestoreScriptHandle(0);
    settings.ClearRestoreScriptName();
  }
  if (settings.ControlFileName()) {
    const std::string controlFile = *settings.ControlFileName();
    // Every data file of the set reaches the disk before the control file
    // that names them is put in place: a set that looks complete after a
    // crash is complete.
    APIRET flushed = publish && result == NO_ERROR ? DosResetBuffer(kFlushEverything) : NO_ERROR;
    const APIRET closed = DosClose(settings.ControlFileHandle());
    if (result == NO_ERROR) result = closed;
    if (result == NO_ERROR) result = flushed;
    settings.SetControlFileHandle(0);
    settings.ClearControlFileName();
    if (publish && result == NO_ERROR) result = os2::dos::ReplaceFile(WorkingControlFilePath(controlFile), controlFile);
    if (publish && result == NO_ERROR) DosDelete(OwnerFilePath(controlFile));
  }
  return result;
}

APIRET OpenForReading(std::string_view path, HFILE& file, ULONG access) {
  ULONG action = 0;
  return DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                 access | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT);
}

// Adds the data files a control file (or working file) names, when it opens.
void AddDataFilesNamedIn(std::string_view path, std::vector<std::string>& names) {
  HFILE file = 0;
  if (OpenForReading(path, file, OPEN_ACCESS_READONLY) != NO_ERROR) return;
  ControlFileReader reader(file);
  std::string line;
  while (reader.ReadLine(line))
    if (std::optional<std::string> name = DataFileOfLine(line)) names.push_back(std::move(*name));
  DosClose(file);
}

}  // namespace

BOOL LoggingOn(const WorkplaceSettings& settings) {
  return settings.LogEnabled() && settings.LogFile() && !settings.LogFile()->empty();
}

APIRET ScanDataFiles(WorkplaceSettings& settings) {
  ArchiveListing listing;
  return ScanDataFiles(settings, listing);
}

APIRET ScanDataFiles(WorkplaceSettings& settings, ArchiveListing& listing) {
  // Names only: a shared location may hold many thousands of data files.
  if (APIRET rc = ListArchiveLocation(Location(settings), listing)) return rc;
  if (listing.dataFiles == 0) return ERROR_NO_MORE_FILES;
  const LONG highest = listing.highestDataFile;
  if (highest + 1 > settings.NextDataFileNumber()) settings.SetNextDataFileNumber(highest + 1);
  return NO_ERROR;
}

// A name that was free a moment ago and is taken now (ERROR_FILE_EXISTS
// rather than ERROR_OPEN_FAILED) went to another station allocating the
// same numbers at the same time. Following it number by number would lose
// a race for nearly every file to every such station; a jump to a random
// distance ahead parts them. Numbers jumped over are simply never used.
static void MoveAwayFromRival(WorkplaceSettings& settings) {
  static thread_local std::minstd_rand random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
  constexpr unsigned kMaxJump = 4096;
  settings.SetNextDataFileNumber(settings.NextDataFileNumber() + static_cast<LONG>(random() % kMaxJump));
}

std::string TakeNextDataFileName(WorkplaceSettings& settings) {
  if (settings.NextDataFileNumber() > kMaxDataFileNumber) settings.SetNextDataFileNumber(0);
  std::string name = DataFileName(settings.NextDataFileNumber());
  settings.SetNextDataFileNumber(settings.NextDataFileNumber() + 1);
  return name;
}

// Takes the next free data file name with `claim`, which makes the file
// under that name only if it is free.
template <class Claim>
static APIRET TakeDataFileName(WorkplaceSettings& settings, std::string& fullPath, std::string& name, Claim claim) {
  const std::string location = Location(settings);
  APIRET rc = NO_ERROR;
  for (LONG attempt = 0; attempt < kMaxDataFileNumber; ++attempt) {
    name = TakeNextDataFileName(settings);
    fullPath = JoinPath(location, name);
    rc = claim(fullPath, name);
    if (rc == NO_ERROR) {
      if (LoggingOn(settings)) ReportFormatted(settings, settings.OperationAnchor(), kStrDataFileAllocated, name.c_str());
      return NO_ERROR;
    }
    if (LoggingOn(settings))
      ReportFormatted(settings, settings.OperationAnchor(), kStrErrorOpeningDataFile, static_cast<int>(rc),
                      name.c_str());
    if (!IsNameTaken(rc)) break;
    if (rc == ERROR_FILE_EXISTS) MoveAwayFromRival(settings);
  }
  return rc;
}

APIRET AllocateDataFile(WorkplaceSettings& settings, std::string& fullPath, std::string& name) {
  return TakeDataFileName(settings, fullPath, name,
                          [](const std::string& path, const std::string&) { return CreateNewFile(path); });
}

APIRET PublishDataFile(WorkplaceSettings& settings, os2::dos::NewFile& file, std::string& fullPath,
                       std::string& name) {
  return TakeDataFileName(settings, fullPath, name,
                          [&file](const std::string&, const std::string& taken) { return file.Publish(taken); });
}

void ReleaseDataFile(WorkplaceSettings& settings, std::string_view fullPath, std::string_view name) {
  if (settings.NextDataFileNumber() != 0) settings.SetNextDataFileNumber(settings.NextDataFileNumber() - 1);
  if (LoggingOn(settings))
    ReportFormatted(settings, settings.OperationAnchor(), kStrFileNotUsed, std::string(name).c_str());
  DeleteDataFile(fullPath);
}

// Takes set `number`: its owner file first (the claim no other run gets
// past), then the placeholder, the working file and the restore script,
// each only if new. What was made is undone, the claim last, when a later
// step fails. 0, or the failing step's error.
static APIRET ReserveSet(WorkplaceSettings& settings, std::string_view location, ULONG number) {
  const std::string controlFile = JoinPath(location, ControlFileName(number));
  const std::string ownerFile = OwnerFilePath(controlFile);
  const std::string workingFile = WorkingControlFilePath(controlFile);
  // A number whose control file is there is taken: no claim needed to
  // see that (a shared location holds many sets below the first free one).
  if (PathExists(controlFile)) return ERROR_OPEN_FAILED;
  if (APIRET rc = WriteSetOwner(controlFile)) return rc;
  if (APIRET rc = CreateNewFile(controlFile)) {
    DosDelete(ownerFile);
    return rc;
  }
  HFILE control = 0;
  if (APIRET rc = OpenNewFile(workingFile, control)) {
    DosDelete(controlFile);
    DosDelete(ownerFile);
    return rc;
  }
  const std::string script = JoinPath(location, RestoreScriptFileName(number));
  HFILE scriptFile = 0;
  if (APIRET rc = OpenNewFile(script, scriptFile)) {
    DosClose(control);
    DosDelete(workingFile);
    DosDelete(controlFile);
    DosDelete(ownerFile);
    return rc;
  }
  settings.SetControlFileName(controlFile);
  settings.SetControlFileHandle(control);
  settings.SetRestoreScriptName(script);
  settings.SetRestoreScriptHandle(scriptFile);
  return NO_ERROR;
}

APIRET OpenArchiveSet(WorkplaceSettings& settings) {
  if (settings.ControlFileName() && settings.RestoreScriptName()) return NO_ERROR;
  const std::string location = Location(settings);
  APIRET rc = NO_ERROR;
  for (ULONG number = 0; number <= kMaxArchiveSetNumber; ++number) {
    rc = ReserveSet(settings, location, number);
    if (!IsNameTaken(rc)) return rc;
  }
  return rc;
}

APIRET WriteControlFile(WorkplaceSettings& settings, std::string_view text) {
  if (!settings.ControlFileName()) return ERROR_INVALID_HANDLE;
  settings.PendingControlText() += text;
  return settings.PendingControlText().size() >= kSetTextPiece ? FlushControlText(settings) : NO_ERROR;
}

APIRET WriteRestoreScript(WorkplaceSettings& settings, std::string_view text) {
  if (!settings.RestoreScriptName()) return ERROR_INVALID_HANDLE;
  std::string& pending = settings.PendingScriptText();
  pending += text;
  return pending.size() >= kSetTextPiece ? WritePending(settings.RestoreScriptHandle(), pending) : NO_ERROR;
}

APIRET FlushArchiveSet(WorkplaceSettings& settings) {
  const APIRET control = settings.ControlFileName() ? FlushControlText(settings) : NO_ERROR;
  if (!settings.RestoreScriptName()) return control;
  const APIRET script = WritePending(settings.RestoreScriptHandle(), settings.PendingScriptText());
  return control != NO_ERROR ? control : script;
}

APIRET CloseArchiveSet(WorkplaceSettings& settings) { return CloseOpenSet(settings, TRUE); }

BOOL IsFinishedSet(std::string_view controlFile, ULONG size) {
  return size > 0 && !PathExists(WorkingControlFilePath(controlFile));
}

namespace {

// Finished sets met so far, and the oldest of them (the first met among
// equally old ones).
class SetCount {
 public:
  explicit SetCount(std::string& oldest) : oldest_(oldest) { oldest_.clear(); }

  void Meet(const std::string& controlFile, ULONG size, const FDATE& date, const FTIME& time) {
    if (!IsFinishedSet(controlFile, size)) return;
    const Age age = AgeOf(date, time);
    if (count_ == 0 || age < oldestAge_) {
      oldestAge_ = age;
      oldest_ = controlFile;
    }
    ++count_;
  }
  ULONG Count() const { return count_; }

 private:
  std::string& oldest_;
  ULONG count_ = 0;
  Age oldestAge_{};
};

}  // namespace

ULONG CountArchiveSets(const WorkplaceSettings& settings, std::string& oldest) {
  SetCount count(oldest);
  const std::string location = Location(settings);
  DirectoryListing listing(JoinPath(location, "*.CTL"), kAnyFile);
  ListedEntry entry;
  while (listing.Next(entry)) {
    const FILEFINDBUF4& found = *entry.entry;
    count.Meet(JoinPath(location, entry.name()), found.cbFile, found.fdateLastWrite, found.ftimeLastWrite);
  }
  return count.Count();
}

ULONG CountArchiveSets(const std::vector<std::string>& controlFiles, std::string& oldest) {
  SetCount count(oldest);
  for (const std::string& controlFile : controlFiles) {
    FILESTATUS3 status{};
    if (DosQueryPathInfo(controlFile, FIL_STANDARD, &status, sizeof status) != NO_ERROR) continue;
    count.Meet(controlFile, status.cbFile, status.fdateLastWrite, status.ftimeLastWrite);
  }
  return count.Count();
}

APIRET ListArchiveSets(const WorkplaceSettings& settings, std::vector<ListedArchiveSet>& sets) {
  sets.clear();
  const std::string location = Location(settings);
  DirectoryListing listing(JoinPath(location, "*.CTL"), kAnyFile);
  std::list<std::pair<Age, ListedArchiveSet>> newestFirst;
  ListedEntry entry;
  while (listing.Next(entry)) {
    const FILEFINDBUF4& found = *entry.entry;
    const std::string controlFile = JoinPath(location, entry.name());
    ListedArchiveSet listed{controlFile, found.fdateLastWrite, found.ftimeLastWrite,
                            IsFinishedSet(controlFile, found.cbFile)};
    const Age age = AgeOf(found.fdateLastWrite, found.ftimeLastWrite);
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

APIRET DeleteSetFiles(std::string_view controlFile, SetClaim claim) {
  const std::string ownerFile = OwnerFilePath(controlFile);
  FILESTATUS3 status{};
  const BOOL controlThere = DosQueryPathInfo(controlFile, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
  if (controlThere && (status.attrFile & FILE_READONLY)) return ERROR_ACCESS_DENIED;
  // The claim: taken now, unless this process holds it already.
  const BOOL claimedNow = claim == SetClaim::Take && WriteSetOwner(controlFile) == NO_ERROR;
  if (claim == SetClaim::Take && !claimedNow && ReadSetOwner(ownerFile) != ThisSetOwner())
    return ERROR_SHARING_VIOLATION;
  std::vector<std::string> dataFiles;
  AddDataFilesNamedIn(controlFile, dataFiles);
  // An unfinished set names its data files in the working file.
  const std::string workingFile = WorkingControlFilePath(controlFile);
  AddDataFilesNamedIn(workingFile, dataFiles);
  // The control file goes first, so the set vanishes at once: a set cut
  // short here leaves data files no control file names, never a control
  // file whose data is gone. The claim goes last, so that no other run
  // takes the number while its files are still being deleted.
  if (controlThere)
    if (APIRET rc = DosDelete(controlFile)) {
      if (claimedNow) DosDelete(ownerFile);
      return rc;
    }
  const std::string directory(os2::dos::DirectoryPartOf(controlFile));
  for (const std::string& name : dataFiles) DeleteDataFile(directory + name);
  DosDelete(workingFile);
  DosDelete(RestoreScriptPathOf(controlFile));
  DosDelete(ownerFile);
  return NO_ERROR;
}

APIRET DeleteArchiveSet(WorkplaceSettings& settings, HAB hab, std::string_view controlFileName) {
  // A copy: the name may be the record's own, which closing the set forgets.
  const std::string controlFile(controlFileName);
  ReportProgress(settings, hab, std::nullopt, kStrCleaningUp);
  SetClaim claim = SetClaim::Take;
  if (settings.ControlFileName() && SamePath(*settings.ControlFileName(), controlFile)) {
    CloseOpenSet(settings, FALSE);
    claim = SetClaim::Held;
  }

  HFILE file = 0;
  if (OpenForReading(controlFile, file, OPEN_ACCESS_READWRITE)) return 1;
  DosClose(file);
  if (DeleteSetFiles(controlFile, claim) != NO_ERROR) return 1;
  ReportProgress(settings, hab, std::nullopt, kStrCleanupCompleted);
  return NO_ERROR;
}

void PruneArchiveSets(WorkplaceSettings& settings, HAB hab) {
  ArchiveListing listing;
  ListArchiveLocation(Location(settings), listing);
  PruneArchiveSets(settings, hab, listing);
}

void PruneArchiveSets(WorkplaceSettings& settings, HAB hab, const ArchiveListing& listing) {
  // A limit of 0 (a response file or switch that gave no number) would
  // delete the set the backup has just written along with all the others.
  const ULONG keep = std::max<ULONG>(settings.MaxGenerations(), 1);
  // First what killed runs left: a claim a dead run held would stop the
  // pruning at its set.
  ClearArchiveLeftovers(listing);
  // The sets counted are those listed and those begun since under the
  // lowest numbers free then (this backup's own among them); a set begun
  // under another number is counted by a later run.
  const std::vector<std::string> controlFiles = ControlFilesSince(listing);
  std::string oldest;
  ULONG count = CountArchiveSets(controlFiles, oldest);
  // Another station may be deleting and adding sets at the same time: a
  // set it deleted first is simply gone, one it adds is counted next time.
  // Only a set that cannot be deleted ends the pruning.
  for (ULONG rounds = count; count > keep && rounds > 0; --rounds) {
    ReportProgress(settings, hab, std::nullopt, kStrGenerationsExceeded);
    if (DeleteArchiveSet(settings, hab, oldest) != NO_ERROR && PathExists(oldest)) break;
    count = CountArchiveSets(controlFiles, oldest);
  }
}

}  // namespace wddesk
