#include "image_restore.h"

#include <algorithm>
#include <deque>
#include <future>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archive_set_check.h"
#include "archive_set_format.h"
#include "copy_workers.h"
#include "deletable_directories.h"
#include "dos/dos.h"
#include "dos/file_copy.h"
#include "dos/paths.h"
#include "file_utilities.h"
#include "object_handles.h"
#include "operation_report.h"
#include "path_names.h"
#include "prf/prf.h"
#include "restore_marker.h"
#include "settings/workplace_settings.h"
#include "workplace_profiles.h"
#include "workplace_slots.h"
#include "workplace_switch.h"
#include "wps/handle_table.h"
#include "wps/object_table.h"
#include "wps/winobject_api.h"

namespace wddesk {
namespace {

// The applications of the shell's handle table, copied in this order.
constexpr const char* kHandleTableApplications[] = {"PM_Workplace:ActiveHandles", "PM_Workplace:Handles0",
                                                    "PM_Workplace:Handles1", "PM_Workplace:Handles"};

// A name the restore changed to fit the target file system.
struct Conversion {
  std::string recorded;  // the path as mapped from the record
  std::string created;   // the path it was created under
};

// A folder the restore made or found, as asked for and as it is on the
// drive; resolved once a file is copied into it.
struct Folder {
  std::string recorded;
  std::string created;
  std::optional<os2::dos::ResolvedPath> resolved;
};

// A file whose copy runs on a copy thread: what its record still has to do
// once the copy is done (report it, take its result, and the EA record
// that came right after it).
struct QueuedFile {
  ControlRecord record;
  std::string path;
  std::vector<std::byte> eas;
  std::optional<ControlRecord> eaRecord;
  std::future<APIRET> copied;
};

// Copies queued at most: a bound on what a stop has to wait for.
constexpr size_t kMostQueuedFiles = 128;

// Closes the control file however the restore ends.
class ControlFile {
 public:
  explicit ControlFile(std::string_view path) {
    ULONG action = 0;
    rc_ = DosOpen(path, &file_, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                  OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE);
  }
  ~ControlFile() { Close(); }
  ControlFile(const ControlFile&) = delete;
  ControlFile& operator=(const ControlFile&) = delete;

  APIRET OpenResult() const { return rc_; }
  HFILE handle() const { return file_; }
  void Close() {
    if (rc_ == NO_ERROR && file_ != 0) DosClose(file_);
    file_ = 0;
  }

 private:
  HFILE file_ = 0;
  APIRET rc_ = NO_ERROR;
};

// Whether `path` is `prefix` or lies below it.
bool IsAtOrBelow(std::string_view path, std::string_view prefix) {
  if (prefix.empty() || path.size() < prefix.size()) return false;
  if (!SamePath(path.substr(0, prefix.size()), prefix)) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '\\' || prefix.back() == '\\';
}

std::string ParentOf(std::string_view path) {
  const size_t cut = path.find_last_of('\\');
  return std::string(cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut));
}

APIRET SetAttributes(std::string_view path, ULONG attributes) {
  FILESTATUS3 status{};  // zero stamps leave the dates alone
  status.attrFile = attributes;
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
}

ULONG QueryObject(PCSZ path) { return WinQueryObject(path); }

// Faults of a drive rather than of one item: every later write would fail
// alike, so the restore stops instead of making a workplace restored in
// part the running one.
bool IsDriveFault(APIRET rc) {
  return rc == ERROR_INVALID_DRIVE || rc == ERROR_WRITE_PROTECT || rc == ERROR_NOT_READY || rc == ERROR_DISK_FULL;
}

class Restore {
 public:
  explicit Restore(HAB hab) : settings_(TheWorkplaceSettings()), hab_(hab) {}

  APIRET Run(std::string_view controlFile);

 private:
  void RecordRunningWorkplace();
  APIRET ReadRecords(ControlFile& file);
  bool TakeItem(ControlRecord& record, APIRET& result);
  bool QueueFile(const ControlRecord& record);
  bool QueueEasOfQueuedFile(const ControlRecord& record);
  bool FinishQueuedFiles(APIRET& result);
  void WaitForQueuedFiles();
  void ReadEasOfFile(const ControlRecord& file, ControlFileReader& reader, std::string& ahead, bool& haveAhead);
  APIRET Apply(ControlRecord& record);

  // --- Mapping a path
  APIRET ChooseSlot();
  void MapPath(ControlRecord& record);
  bool SubstituteWholePath(ControlRecord& record);
  void SaveConfigSys();
  std::string Converted(std::string_view path) const;
  void RememberConversion(std::string_view recorded, std::string_view created);

  // --- Stopping on a target that cannot be written
  bool StopsRestore(const ControlRecord& record, APIRET rc) const;
  void Stop(APIRET rc);
  void RemoveSlotWrites();
  void PutBackConfigSys();
  bool IsRunningMember(std::string_view path) const;

  // --- Items
  APIRET RestoreDirectory(const ControlRecord& record);
  APIRET RestoreFile(const ControlRecord& record);
  APIRET FinishFile(const ControlRecord& record, const std::string& path, APIRET copied, bool withEas);
  APIRET PlaceInFolder(std::string& path);
  APIRET CopyIntoPlace(const ControlRecord& record, std::string& path, std::span<const std::byte> eas);
  APIRET CopyDataFile(const ControlRecord& record, const std::string& path, std::span<const std::byte> eas);
  const os2::dos::ResolvedPath* ResolvedArchive();
  const os2::dos::ResolvedPath* ResolvedFolderOf(const std::string& path);
  APIRET CopyStepByStep(const ControlRecord& record, const std::string& path);
  void NoteFileConversion(const ControlRecord& record, const std::string& path);
  APIRET RestoreEas(const ControlRecord& record);
  std::string DataFilePath(std::string_view name) const;

  // --- Finishing
  void AssignNewHandles();
  bool DesktopMoved() const;
  APIRET UpdateProfiles();
  void RemapHandles();
  void CopyApplications(std::string_view source, std::string_view target, std::span<const char> list);
  void ReplaceHandleTable();
  void RestartShell();

  std::string Recorded(const std::optional<std::string>& field) const { return field.value_or(""); }

  WorkplaceSettings& settings_;
  HAB hab_;
  std::string newDesktop_, newUser_, newSystem_;
  bool slotChosen_ = false;
  APIRET slotError_ = NO_ERROR;  // the slot choice failed: nothing may be written
  APIRET readError_ = NO_ERROR;  // the control file could not be read to its end
  std::string configSysPath_;
  std::string configSysCopy_;    // where the replaced CONFIG.SYS was saved
  bool configSysReplaced_ = false;
  APIRET stopError_ = NO_ERROR;  // the target could not be written: nothing is made running
  std::string unconverted_;      // the record's path as mapped, before any name conversion
  std::optional<Conversion> lastConvertedFile_;
  std::vector<Conversion> directoryConversions_;
  std::vector<FolderHandleRemap> remapList_;
  // The folder the restore made or found last (as asked for, as it is on
  // the drive): the files recorded after it go there without a walk down
  // to it.
  std::optional<Folder> lastFolder_;
  // The archive location, resolved at the first data file copied out of it.
  std::optional<os2::dos::ResolvedPath> archive_;
  bool archiveResolved_ = false;
  // The attribute block of the EA record right after a FILE record of the
  // same path, set with the file's copy; and where it went.
  std::vector<std::byte> easOfFile_;
  std::optional<std::string> easSetWithFile_;
  // Files copied on the copy threads, in record order; always empty when
  // anything else of the restore is done.
  std::deque<QueuedFile> queuedFiles_;
  std::unordered_set<std::string> queuedNames_;  // their paths in upper case
  bool handlesComplete_ = true;
  bool shellRestarted_ = false;
  bool slotMarked_ = false;
  CopyWorkers copyWorkers_;  // last: its threads end before the rest goes
};

APIRET Restore::Run(std::string_view controlFile) {
  settings_.SetOperationAnchor(hab_);
  Report(hab_, kStrStartedRestore);
  RecordRunningWorkplace();
  // A set that is cut short, damaged or planted changes nothing.
  std::string atFault;
  if (APIRET rc = CheckArchiveSetForRestore(settings_, controlFile, atFault)) {
    Report(hab_, kStrProgramError, {std::to_string(rc)});
    Report(hab_, kStrSetRefused, {std::to_string(rc), atFault});
    settings_.SetOperationAnchor(0);
    return rc;
  }

  ControlFile file(controlFile);
  if (file.OpenResult() != NO_ERROR) {
    ReportOperationFailure(hab_, ERROR_FILE_NOT_FOUND);
    settings_.SetOperationAnchor(0);
    return ERROR_FILE_NOT_FOUND;
  }
  const APIRET result = ReadRecords(file);
  file.Close();
  if (slotMarked_) ClearSlotMark(newDesktop_);
  if (stopError_ != NO_ERROR) {
    settings_.SetOperationAnchor(0);
    return stopError_;
  }
  // A set read only in part is never made the running workplace.
  if (slotError_ == NO_ERROR && readError_ == NO_ERROR) {
    AssignNewHandles();
    if (APIRET rc = UpdateProfiles()) {
      Stop(rc);
      settings_.SetOperationAnchor(0);
      return rc;
    }
    RestartShell();
  }
  Report(hab_, kStrCompletedRestore);
  settings_.SetOperationAnchor(0);
  return result;
}

void Restore::RecordRunningWorkplace() {
  char user[CCHMAXPATH] = {}, system[CCHMAXPATH] = {};
  PRFPROFILE names{sizeof user, user, sizeof system, system};
  if (PrfQueryProfile(hab_, &names)) {
    settings_.SetPreviousUserProfile(user);
    settings_.SetPreviousSystemProfile(system);
  }
  char desktop[CCHMAXPATH] = {};
  ULONG size = sizeof desktop;
  settings_.SetPreviousDesktopDirectory(QueryDesktopDirectory(&size, desktop) > 0 ? desktop : "");
}

// The records in file order. The result is that of the last item written;
// a slot that cannot be chosen ends the reading with its error.
APIRET Restore::ReadRecords(ControlFile& file) {
  ControlFileReader reader(file.handle());
  APIRET result = NO_ERROR;
  std::string line, ahead;
  bool haveAhead = false;  // `ahead` holds the next line, read to look at it
  while (haveAhead || reader.ReadLine(line)) {
    if (haveAhead) line.swap(ahead);
    haveAhead = false;
    ControlRecord record;
    switch (ParseControlLine(line, record)) {
      case kControlUserProfile:
        settings_.SetUserProfile(record.path);
        newUser_ = record.path;
        Report(hab_, kStrNewUserProfile, {record.path});
        break;
      case kControlSystemProfile:
        settings_.SetSystemProfile(record.path);
        newSystem_ = record.path;
        Report(hab_, kStrNewSystemProfile, {record.path});
        break;
      case kControlDesktop:
        settings_.SetDesktopDirectory(record.path);
        newDesktop_ = record.path;
        Report(hab_, kStrDesktopDirectoryIs, {record.path});
        break;
      case kControlConfigSys:
        configSysPath_ = record.path;
        break;
      case kControlFile:
        ReadEasOfFile(record, reader, ahead, haveAhead);
        if (!TakeItem(record, result)) return result;
        break;
      case kControlDir:
      case kControlEa:
        if (!TakeItem(record, result)) return result;
        break;
      default:
        break;  // comments and lines the restore does not know
    }
  }
  if (!FinishQueuedFiles(result)) return result;
  if (reader.ReadError() != NO_ERROR) {
    readError_ = reader.ReadError();
    Report(hab_, kStrProgramError, {std::to_string(readError_)});
    return readError_;
  }
  return result;
}

// One DIR, FILE or EA record mapped and restored; false when the restore
// stops there (`result` then holds why).
bool Restore::TakeItem(ControlRecord& record, APIRET& result) {
  MapPath(record);
  if (slotError_ == NO_ERROR && queuedFiles_.size() < kMostQueuedFiles) {
    if (record.id == kControlFile && QueueFile(record)) return true;
    if (record.id == kControlEa && QueueEasOfQueuedFile(record)) return true;
  }
  if (!FinishQueuedFiles(result)) return false;
  if (slotError_ != NO_ERROR) {
    if (IsDriveFault(slotError_))
      Stop(slotError_);
    else
      Report(hab_, kStrProgramError, {std::to_string(slotError_)});
    result = slotError_;
    return false;
  }
  result = Apply(record);
  if (!StopsRestore(record, result)) return true;
  Stop(result);
  return false;
}

// A backup writes a file's EA record right after its FILE record: that
// block is read first, so that the copy gives the file its EAs with its
// attributes in one write. The line after the FILE record is kept for the
// loop whatever it is; a block that cannot be read is left to the EA
// record, which reports it.
void Restore::ReadEasOfFile(const ControlRecord& file, ControlFileReader& reader, std::string& ahead,
                            bool& haveAhead) {
  easOfFile_.clear();
  easSetWithFile_.reset();
  if (!reader.ReadLine(ahead)) return;
  haveAhead = true;
  ControlRecord next;
  if (ParseControlLine(ahead, next) != kControlEa || !SamePath(next.path, file.path)) return;
  if (ReadExtendedAttributes(DataFilePath(next.dataFile), easOfFile_) != NO_ERROR) easOfFile_.clear();
}

// A file that needs none of the restore's special steps (no profile, no
// CONFIG.SYS, no name conversion, its folder made already) is copied on a
// copy thread; false leaves it to RestoreFile, with nothing done.
bool Restore::QueueFile(const ControlRecord& record) {
  if (SamePath(record.path, newUser_) || SamePath(record.path, newSystem_)) return false;
  if (!configSysPath_.empty() && SamePath(record.path, configSysPath_)) return false;
  if (record.path.size() + 1 >= CCHMAXPATH) return false;
  std::string path = record.path;
  if (PlaceInFolder(path) != NO_ERROR || !SamePath(path, record.path)) return false;
  const os2::dos::ResolvedPath* archive = ResolvedArchive();
  const os2::dos::ResolvedPath* folder = ResolvedFolderOf(path);
  if (!archive || !folder) return false;
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  if (os2::dos::CheckName(name, folder->driveConfig->type) != NO_ERROR) return false;
  // Two records of one name in two cases are one file: the second waits.
  if (!queuedNames_.insert(os2::dos::UpperName(path)).second) return false;
  QueuedFile file{record, path, easOfFile_, std::nullopt, {}};
  file.copied = copyWorkers_.Run([archive = *archive, folder = *folder, dataFile = record.dataFile, name,
                                  attributes = record.attributes, eas = easOfFile_] {
    return os2::dos::CopyFileAs(archive, dataFile, folder, name, attributes, eas);
  });
  queuedFiles_.push_back(std::move(file));
  return true;
}

// The EA record right after a queued file's FILE record is taken with it.
bool Restore::QueueEasOfQueuedFile(const ControlRecord& record) {
  if (queuedFiles_.empty()) return false;
  QueuedFile& last = queuedFiles_.back();
  if (last.eaRecord || !SamePath(last.path, record.path)) return false;
  last.eaRecord = record;
  return true;
}

// The queued files' results, reports and EA records, in record order; false
// when one of them stops the restore (`result` then holds why).
bool Restore::FinishQueuedFiles(APIRET& result) {
  while (!queuedFiles_.empty()) {
    QueuedFile file = std::move(queuedFiles_.front());
    queuedFiles_.pop_front();
    queuedNames_.erase(os2::dos::UpperName(file.path));
    APIRET rc = file.copied.get();
    // A folder gone since it was made is made again.
    if (rc == ERROR_PATH_NOT_FOUND) rc = CopyIntoPlace(file.record, file.path, file.eas);
    result = FinishFile(file.record, file.path, rc, !file.eas.empty());
    if (StopsRestore(file.record, result)) {
      WaitForQueuedFiles();
      Stop(result);
      return false;
    }
    if (!file.eaRecord) continue;
    result = RestoreEas(*file.eaRecord);
    if (StopsRestore(*file.eaRecord, result)) {
      WaitForQueuedFiles();
      Stop(result);
      return false;
    }
  }
  return true;
}

// Nothing may still be copied into a slot that is about to be emptied.
void Restore::WaitForQueuedFiles() {
  for (QueuedFile& file : queuedFiles_) file.copied.wait();
  queuedFiles_.clear();
  queuedNames_.clear();
}

APIRET Restore::Apply(ControlRecord& record) {
  switch (record.id) {
    case kControlDir:
      return RestoreDirectory(record);
    case kControlFile:
      return RestoreFile(record);
    default:
      return RestoreEas(record);
  }
}

// --- Mapping a path ------------------------------------------------------------------

APIRET Restore::ChooseSlot() {
  if (slotChosen_) return NO_ERROR;
  slotChosen_ = true;
  std::string desktop, user, system;
  if (APIRET rc = ChooseWorkplaceSlot(desktop, user, system, TRUE)) return rc;
  newDesktop_ = desktop;
  newUser_ = user;
  newSystem_ = system;
  return NO_ERROR;
}

void Restore::MapPath(ControlRecord& record) {
  const bool substituted = SubstituteWholePath(record);
  const std::string desktop = Recorded(settings_.DesktopDirectory());
  if (!substituted && IsAtOrBelow(record.path, desktop))
    record.path = newDesktop_ + record.path.substr(desktop.size());
  unconverted_ = record.path;
  record.path = Converted(record.path);
}

// The rules that move a whole path; TRUE when one of them applied. The
// desktop and profile records of DIR and FILE choose the slot first.
bool Restore::SubstituteWholePath(ControlRecord& record) {
  auto is = [&](const std::optional<std::string>& recorded) {
    return IsSet(recorded) && SamePath(record.path, *recorded);
  };
  auto moveTo = [&](const std::string& target) {
    record.path = target;
    return true;
  };
  auto moveIntoSlot = [&](const std::string& target) {
    slotError_ = ChooseSlot();
    return moveTo(target);
  };
  switch (record.id) {
    case kControlDir:
      return is(settings_.DesktopDirectory()) && moveIntoSlot(newDesktop_);
    case kControlFile:
      if (is(settings_.UserProfile())) return moveIntoSlot(newUser_);
      if (is(settings_.SystemProfile())) return moveIntoSlot(newSystem_);
      if (!configSysPath_.empty() && SamePath(record.path, configSysPath_)) SaveConfigSys();
      return false;
    default:
      if (is(settings_.UserProfile())) return moveTo(newUser_);
      if (is(settings_.SystemProfile())) return moveTo(newSystem_);
      if (is(settings_.DesktopDirectory())) return moveTo(newDesktop_);
      if (lastConvertedFile_ && SamePath(record.path, lastConvertedFile_->recorded))
        return moveTo(lastConvertedFile_->created);
      return false;
  }
}

// Keeps the CONFIG.SYS about to be replaced as one of the CONFIG.WDn copies.
void Restore::SaveConfigSys() {
  std::string copy;
  if (ChooseConfigCopy(copy) != NO_ERROR) return;
  if (PathExists(copy)) SetAttributes(copy, FILE_NORMAL);
  if (DosCopy(configSysPath_, copy, DCPY_EXISTING) == NO_ERROR) configSysCopy_ = copy;
}

// A path below (or naming) a directory created under a converted name, or
// naming the last converted file, moved to where it was created. Every
// renaming is kept under the path as mapped before any conversion, each
// level with the whole converted path, so the longest one that applies
// converts every level above it too (a folder renamed inside a renamed
// folder, and the files in it).
std::string Restore::Converted(std::string_view path) const {
  if (lastConvertedFile_ && SamePath(path, lastConvertedFile_->recorded)) return lastConvertedFile_->created;
  const Conversion* best = nullptr;
  for (const Conversion& conversion : directoryConversions_) {
    if (IsAtOrBelow(path, conversion.recorded) && (!best || conversion.recorded.size() > best->recorded.size()))
      best = &conversion;
  }
  if (!best) return std::string(path);
  return best->created + std::string(path.substr(best->recorded.size()));
}

// Remembers every directory level whose name changed between the two paths
// (the mapped, unconverted one and the one created); conversion keeps the
// number of levels.
void Restore::RememberConversion(std::string_view recorded, std::string_view created) {
  std::string from(recorded), to(created);
  while (!from.empty() && !to.empty() && !SamePath(from, to)) {
    const bool known = std::any_of(directoryConversions_.begin(), directoryConversions_.end(),
                                   [&](const Conversion& c) { return SamePath(c.recorded, from); });
    if (!known) directoryConversions_.push_back({from, to});
    from = ParentOf(from);
    to = ParentOf(to);
  }
}

// --- Items ---------------------------------------------------------------------------

std::string Restore::DataFilePath(std::string_view name) const {
  return JoinPath(Recorded(settings_.ArchiveLocation()), name);
}

APIRET Restore::RestoreDirectory(const ControlRecord& record) {
  std::string path = record.path;
  Report(hab_, kStrRestoring, {path});
  APIRET rc = NO_ERROR;
  if (!DirectoryExists(path)) {
    std::string created = path + "\\";
    rc = CreatePath(created);
    if (rc != NO_ERROR) ReportError(hab_, rc, kPlaceRestoreDirectory);
    created.pop_back();
    if (rc == NO_ERROR && !SamePath(created, path)) {
      RememberConversion(unconverted_, created);
      // The slot's desktop is where it was created: handles, CONFIG.SYS
      // and the on-line list name that directory.
      if (SamePath(unconverted_, newDesktop_)) newDesktop_ = created;
      path = created;
    }
    // Until every record is in, the slot is marked as one being filled.
    if (rc == NO_ERROR && !slotMarked_ && SamePath(path, newDesktop_))
      slotMarked_ = MarkSlotInRestore(path) == NO_ERROR;
  }
  if (rc == NO_ERROR) lastFolder_ = Folder{path, path, std::nullopt};
  // Its new handle is asked for with the others' once every record is in
  // (AssignNewHandles).
  if (record.objectHandle != 0 && !SamePath(newDesktop_, Recorded(settings_.DesktopDirectory())))
    remapList_.push_back(FolderHandleRemap{record.objectHandle, 0, path, std::nullopt});
  return rc;
}

APIRET Restore::RestoreFile(const ControlRecord& record) {
  std::string path = record.path;
  if (APIRET rc = PlaceInFolder(path)) {
    ReportError(hab_, rc, kPlaceRestoreFileCopy);
    return rc;
  }
  const APIRET rc = CopyIntoPlace(record, path, easOfFile_);
  NoteFileConversion(record, path);
  return FinishFile(record, path, rc, !easOfFile_.empty());
}

// Steps 3 to 5 once the copy is done (or has failed).
APIRET Restore::FinishFile(const ControlRecord& record, const std::string& path, APIRET copied, bool withEas) {
  Report(hab_, kStrRestoring, {path});
  if (copied != NO_ERROR) return CopyStepByStep(record, path);
  if (withEas) easSetWithFile_ = path;
  if (!configSysPath_.empty() && SamePath(path, configSysPath_)) configSysReplaced_ = true;
  return NO_ERROR;
}

// The target's folders (step 2), names converted where the drive cannot
// hold them. Files come folder by folder: one in the folder the restore
// made or found last goes there as it is.
APIRET Restore::PlaceInFolder(std::string& path) {
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) return NO_ERROR;
  const std::string name = path.substr(cut);
  const std::string folder = path.substr(0, cut);
  if (lastFolder_ && SamePath(folder, lastFolder_->recorded)) {
    path = lastFolder_->created + name;
    return NO_ERROR;
  }
  std::string created = folder + "\\";
  if (APIRET rc = CreatePath(created)) return rc;
  created.pop_back();
  lastFolder_ = Folder{folder, created, std::nullopt};
  path = created + name;
  return NO_ERROR;
}

// Steps 1, 4 and 5, and the EA record after the FILE record, as one copy
// that writes the file's attributes and EAs once. A folder gone since it
// was made is made again; a file name the drive refuses is converted (the
// last part of step 2) and the copy tried again.
APIRET Restore::CopyIntoPlace(const ControlRecord& record, std::string& path, std::span<const std::byte> eas) {
  APIRET rc = CopyDataFile(record, path, eas);
  if (rc == ERROR_PATH_NOT_FOUND && lastFolder_) {
    lastFolder_.reset();
    path = record.path;
    if (PlaceInFolder(path) == NO_ERROR) rc = CopyDataFile(record, path, eas);
  }
  if (rc != ERROR_INVALID_NAME && rc != ERROR_FILENAME_EXCED_RANGE) return rc;
  const size_t at = path.find_last_of('\\') + 1;
  std::string name = path.substr(at);
  if (!MakeShortName(name)) return rc;
  path.replace(at, std::string::npos, name);
  return CopyDataFile(record, path, eas);
}

// The copy of step 4 with the bits of step 5: out of the archive folder and
// into the folder made last, each resolved once, where both are known.
APIRET Restore::CopyDataFile(const ControlRecord& record, const std::string& path,
                             std::span<const std::byte> eas) {
  const os2::dos::ResolvedPath* archive = ResolvedArchive();
  const os2::dos::ResolvedPath* folder = ResolvedFolderOf(path);
  if (!archive || !folder)
    return os2::dos::CopyFileAs(DataFilePath(record.dataFile), path, record.attributes, eas);
  return os2::dos::CopyFileAs(*archive, record.dataFile, *folder, path.substr(path.find_last_of('\\') + 1),
                              record.attributes, eas);
}

const os2::dos::ResolvedPath* Restore::ResolvedArchive() {
  if (!archiveResolved_) {
    archiveResolved_ = true;
    os2::dos::ResolvedPath archive;
    if (os2::dos::ResolvePath(Recorded(settings_.ArchiveLocation()), archive) == NO_ERROR && archive.exists &&
        archive.isDirectory)
      archive_ = std::move(archive);
  }
  return archive_ ? &*archive_ : nullptr;
}

// The folder made last when `path` lies in it (as it is on the drive).
const os2::dos::ResolvedPath* Restore::ResolvedFolderOf(const std::string& path) {
  if (!lastFolder_ || !SamePath(ParentOf(path), lastFolder_->created)) return nullptr;
  if (!lastFolder_->resolved) {
    os2::dos::ResolvedPath folder;
    // With its separator: "C:" alone would be the drive's current directory.
    const APIRET rc = os2::dos::ResolvePath(lastFolder_->created + "\\", folder);
    if (rc != NO_ERROR || !folder.exists || !folder.isDirectory) return nullptr;
    lastFolder_->resolved = std::move(folder);
  }
  return &*lastFolder_->resolved;
}

// The steps one by one, each failure reported with its own place, for a
// copy the single step could not make.
APIRET Restore::CopyStepByStep(const ControlRecord& record, const std::string& path) {
  if (PathExists(path)) SetAttributes(path, FILE_NORMAL);
  APIRET rc = DosCopy(DataFilePath(record.dataFile), path, DCPY_EXISTING);
  if (rc != NO_ERROR) {
    ReportError(hab_, rc, kPlaceRestoreFileCopy);
    return rc;
  }
  if (!configSysPath_.empty() && SamePath(path, configSysPath_)) configSysReplaced_ = true;
  rc = SetAttributes(path, record.attributes);
  if (rc != NO_ERROR) ReportError(hab_, rc, kPlaceRestoreFileAttributes);
  return rc;
}

// A file created under another name than its record's: later records of
// it, and of the folders converted on its way, follow it there.
void Restore::NoteFileConversion(const ControlRecord& record, const std::string& path) {
  if (SamePath(path, record.path)) return;
  lastConvertedFile_ = Conversion{unconverted_, path};
  RememberConversion(ParentOf(unconverted_), ParentOf(path));
  if (SamePath(unconverted_, newUser_)) newUser_ = path;
  if (SamePath(unconverted_, newSystem_)) newSystem_ = path;
}

// The EA record of a file whose copy set its block already has nothing
// left to do.
APIRET Restore::RestoreEas(const ControlRecord& record) {
  const std::optional<std::string> setWithFile = std::exchange(easSetWithFile_, std::nullopt);
  if (setWithFile && SamePath(*setWithFile, record.path)) return NO_ERROR;
  const APIRET rc = RestoreExtendedAttributes(record.path, DataFilePath(record.dataFile));
  if (rc != NO_ERROR) ReportError(hab_, rc, kPlaceRestoreEas);
  return rc;
}

// --- Stopping on a target that cannot be written -------------------------------------

// A drive fault of any item, and any failure of a profile (a workplace
// with a profile not copied whole cannot run), stops the restore. Items
// the set lacks or holds damaged are reported and skipped.
bool Restore::StopsRestore(const ControlRecord& record, APIRET rc) const {
  if (rc == NO_ERROR) return false;
  if (IsDriveFault(rc)) return true;
  return record.id == kControlFile && slotChosen_ &&
         (SamePath(record.path, newUser_) || SamePath(record.path, newSystem_));
}

// Nothing of the restore is made running: no shell reset, no CONFIG.SYS
// rewrite; what it wrote into the slot is removed and a CONFIG.SYS it
// replaced is put back.
void Restore::Stop(APIRET rc) {
  stopError_ = rc;
  ReportOperationFailure(hab_, rc);
  RemoveSlotWrites();
  PutBackConfigSys();
}

bool Restore::IsRunningMember(std::string_view path) const {
  for (const std::optional<std::string>* running :
       {&settings_.PreviousDesktopDirectory(), &settings_.PreviousUserProfile(), &settings_.PreviousSystemProfile()})
    if (IsSet(*running) && SamePath(path, **running)) return true;
  return false;
}

// The slot was emptied when it was chosen, so what is in it now is the
// restore's own; members of the running workplace are never touched.
void Restore::RemoveSlotWrites() {
  if (!slotChosen_ || slotError_ != NO_ERROR) return;
  if (!newDesktop_.empty() && !IsRunningMember(newDesktop_) && PathExists(newDesktop_)) {
    Report(hab_, kStrDeleting, {newDesktop_});
    DeleteDesktopTree(newDesktop_);
  }
  for (const std::string* profile : {&newUser_, &newSystem_}) {
    if (profile->empty() || IsRunningMember(*profile) || !PathExists(*profile)) continue;
    Report(hab_, kStrDeleting, {*profile});
    DeleteProfileFile(*profile);
  }
}

void Restore::PutBackConfigSys() {
  if (!configSysReplaced_ || configSysCopy_.empty()) return;
  SetAttributes(configSysPath_, FILE_NORMAL);
  DosCopy(configSysCopy_, configSysPath_, DCPY_EXISTING);
}

// --- Finishing -----------------------------------------------------------------------

// The handle remap, the copied applications and the replaced handle table.
// Their profiles are written back as each is closed; a write that did not
// reach the disk (most often a drive too full for the grown profile) is the
// result, so a workplace with profiles left half updated is never started.
APIRET Restore::UpdateProfiles() {
  os2::prf::TakeProfileWriteError();
  RemapHandles();
  if (settings_.CopyUserApplicationsLength() > 0) {
    Report(hab_, kStrCopyingUserApplications);
    CopyApplications(Recorded(settings_.PreviousUserProfile()), newUser_, settings_.CopyUserApplications());
  }
  if (settings_.CopySystemApplicationsLength() > 0) {
    Report(hab_, kStrCopyingSystemApplications);
    CopyApplications(Recorded(settings_.PreviousSystemProfile()), newSystem_, settings_.CopySystemApplications());
  }
  ReplaceHandleTable();
  return os2::prf::TakeProfileWriteError();
}

// The new handles of the restored directories (step 3 of each), asked for
// all at once: one change of the shell's table instead of a write of the
// system profile per directory. When the table takes the batch not whole
// (a directory gone meanwhile, the shell down), each is asked for as
// WinQueryObject answers it; a directory without a handle makes the
// handles incomplete.
void Restore::AssignNewHandles() {
  if (remapList_.empty()) return;
  std::vector<std::string> paths;
  paths.reserve(remapList_.size());
  for (const FolderHandleRemap& remap : remapList_) paths.push_back(remap.newPath);
  std::vector<USHORT> handles;
  const bool batched = os2::wps::ShellAvailable() && os2::wps::QueryPathHandles(paths, handles) == NO_ERROR;
  for (size_t i = 0; i < remapList_.size(); ++i) {
    FolderHandleRemap& remap = remapList_[i];
    remap.newHandle = batched ? os2::wps::FileSystemObjectHandle(handles[i]) : WinQueryObject(remap.newPath.c_str());
    if (remap.newHandle == 0) handlesComplete_ = false;
  }
}

bool Restore::DesktopMoved() const { return !SamePath(newDesktop_, Recorded(settings_.DesktopDirectory())); }

void Restore::RemapHandles() {
  if (!handlesComplete_ || !DesktopMoved()) return;
  HINI profile = PrfOpenProfile(hab_, newUser_.c_str());
  if (profile == 0) return;
  Report(hab_, kStrUpdatingObjectHandles);
  RemapFolderHandles(profile, remapList_, QueryObject);
  PrfCloseProfile(profile);
}

void Restore::CopyApplications(std::string_view source, std::string_view target, std::span<const char> list) {
  for (const std::string& application : SplitNameList(list))
    CopyProfileApplication(hab_, source, target, application.c_str());
}

// The running table holds the handles the restored directories were given.
void Restore::ReplaceHandleTable() {
  if (!handlesComplete_ || !DesktopMoved()) return;
  Report(hab_, kStrUpdatingSystemHandles);
  const std::string previous = Recorded(settings_.PreviousSystemProfile());
  {
    RoleProfile target(hab_, newSystem_);
    if (!target) return;
    for (const char* application : kHandleTableApplications)
      PrfWriteProfileData(target.handle(), application, nullptr, nullptr, 0);
  }
  for (const char* application : kHandleTableApplications)
    CopyProfileApplication(hab_, previous, newSystem_, application);
}

void Restore::RestartShell() {
  // The one flush of the restore: everything it wrote reaches the disk
  // before the shell runs on it, so a crash before this point leaves the
  // old workplace running, never a half-written one.
  DosResetBuffer(kFlushEverything);
  PrepareShellRestart(hab_, newUser_, newSystem_);
  Report(hab_, kStrRestartingWorkplaceShell);
  std::string user = newUser_, system = newSystem_;
  PRFPROFILE names{static_cast<ULONG>(user.size() + 1), user.data(), static_cast<ULONG>(system.size() + 1),
                   system.data()};
  if (PrfReset(hab_, &names)) {
    shellRestarted_ = true;
    settings_.SetDesktopDirectory(newDesktop_);
    settings_.SetUserProfile(newUser_);
    settings_.SetSystemProfile(newSystem_);
  } else {
    ReportResetFailure(hab_);
  }
  if (!settings_.UpdateConfigSys() && handlesComplete_) return;
  // While CONFIG.SYS still names the previous workplace (its rewrite
  // failed), the next system start needs it: it stays.
  const APIRET configSys = WriteConfigSysProfiles();
  if (settings_.CleanupAfterRestore() && shellRestarted_ && configSys == NO_ERROR) RemovePreviousWorkplace(hab_);
}

}  // namespace

APIRET RestoreImage(HAB hab, std::string_view controlFile) {
  try {
    return Restore(hab).Run(controlFile);
  } catch (const std::bad_alloc&) {
    TheWorkplaceSettings().SetOperationAnchor(0);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace wddesk
