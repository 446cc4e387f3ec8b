#include "image_backup.h"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive_listing.h"
#include "archive_set_format.h"
#include "archive_store.h"
#include "copy_workers.h"
#include "directory_listing.h"
#include "dos/dos.h"
#include "dos/new_file.h"
#include "dos/pathinfo.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "file_utilities.h"
#include "listing_ahead.h"
#include "path_names.h"
#include "progress.h"
#include "settings/workplace_settings.h"
#include "strings.h"
#include "workplace_profiles.h"
#include "wps/winobject_api.h"

namespace wddesk {

namespace {

constexpr ULONG kAnyAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
constexpr ULONG kFilesOnly = FILE_NORMAL | kAnyAttributes;
constexpr ULONG kDirectoriesOnly = MUST_HAVE_DIRECTORY | FILE_DIRECTORY | kAnyAttributes;

std::mutex queryMutex;
ObjectHandleQuery objectHandleQuery;

ULONG QueryObjectHandle(std::string_view path) {
  ObjectHandleQuery query;
  {
    std::lock_guard lock(queryMutex);
    query = objectHandleQuery;
  }
  return query ? query(path) : WinQueryObject(std::string(path).c_str());
}

HAB Anchor(const WorkplaceSettings& settings) { return settings.OperationAnchor(); }

void ReportErrorOnLine(WorkplaceSettings& settings, APIRET rc, int place) {
  ReportFormatted(settings, Anchor(settings), kStrErrorOnLine, static_cast<int>(rc), place);
}

void ReportFailure(WorkplaceSettings& settings, APIRET rc) {
  if (rc == ERROR_DISK_FULL)
    ReportProgress(settings, Anchor(settings), std::nullopt, kStrDiskFull);
  else
    ReportFormatted(settings, Anchor(settings), kStrProgramError, static_cast<int>(rc));
}

APIRET SetDataFileAttributes(std::string_view path) {
  FILESTATUS3 status{};  // zero stamps leave the dates alone
  status.attrFile = kDataFileAttributes;
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
}

// A data file not named in the control file yet: nothing would delete it
// with the set. A partial copy may have left the source's attributes on it.
void DiscardDataFile(std::string_view path) {
  FILESTATUS3 clear{};
  DosSetPathInfo(path, FIL_STANDARD, &clear, sizeof clear, 0);
  DosDelete(path);
}

// The archive folder, resolved once for the many data files of a set
// rather than once for each. Kept while the system and the location stay
// the same; every backup resolves it afresh, so a folder replaced since the
// last one is found again.
struct ArchiveFolder {
  std::shared_ptr<const os2::dos::SystemConfig> system;
  std::string location;
  os2::dos::ResolvedPath resolved;
};
thread_local ArchiveFolder archiveFolder;

void ForgetArchiveFolder() { archiveFolder = ArchiveFolder{}; }

// Makes `data` a new file in the archive folder.
APIRET NewDataFile(const WorkplaceSettings& settings, os2::dos::NewFile& data) {
  const std::string location = settings.ArchiveLocation().value_or("");
  std::shared_ptr<const os2::dos::SystemConfig> system = os2::dos::CurrentSystem();
  if (!archiveFolder.resolved.driveConfig || archiveFolder.system != system || archiveFolder.location != location) {
    ForgetArchiveFolder();
    if (APIRET rc = os2::dos::ResolvePath(location, archiveFolder.resolved)) {
      ForgetArchiveFolder();
      return rc;
    }
    archiveFolder.system = std::move(system);
    archiveFolder.location = location;
  }
  return data.In(archiveFolder.resolved);
}

// The size of an empty attribute list (its length word alone).
constexpr ULONG kEmptyEaListSize = 4;

// Whether an item's attributes must be saved: a non-empty list does. An
// empty one needs no data file; only with logging on is one still allocated
// and given back, so that the log tells of it.
bool HasAttributesToSave(const WorkplaceSettings& settings, ULONG listSize) {
  if (listSize == 0) return false;
  return listSize > kEmptyEaListSize || LoggingOn(settings);
}

// The data file of an item's attribute list, filled before it is given its
// number.
APIRET FillEaDataFile(os2::dos::NewFile& data, const os2::dos::Bytes& eas) {
  if (APIRET rc = data.Write(eas)) return rc;
  data.SetAttributes(kDataFileAttributes);
  return NO_ERROR;
}

// An EA data file filled on a copy thread beside its file's data file;
// `filled` stays ERROR_NOT_READY when the list turned out empty.
struct FilledEaData {
  os2::dos::NewFile file;
  APIRET filled = ERROR_NOT_READY;
  std::string name;  // the name it takes there too, if any (file.Published() tells)
  bool taken = false;  // by SaveItemExtendedAttributes, which then sees to it
};

// The name of a data file: the one it took on the naming thread, or else
// the next free one now.
APIRET NameFilledFile(WorkplaceSettings& settings, os2::dos::NewFile& file, const std::string& takenAhead,
                      std::string& dataPath, std::string& dataName) {
  if (!file.Published()) return PublishDataFile(settings, file, dataPath, dataName);
  dataName = takenAhead;
  dataPath = JoinPath(settings.ArchiveLocation().value_or(""), dataName);
  return NO_ERROR;
}

// Saves the whole attribute list of `path` (`known`, or read now) into a
// data file of its own (the one `ahead` filled, if it did) and records it.
// A path without attributes needs no data file; with logging on one is
// still taken and given back, as the log tells.
APIRET SaveItemExtendedAttributes(WorkplaceSettings& settings, std::string_view path, int place,
                                  const os2::dos::Bytes* known = nullptr, FilledEaData* ahead = nullptr) {
  os2::dos::Bytes read;
  if (!known) {
    if (APIRET rc = os2::dos::QueryAllEas(path, read)) {
      ReportErrorOnLine(settings, rc, place);
      return rc;
    }
    known = &read;
  }
  std::string dataPath, dataName;
  if (known->size() <= kEmptyEaListSize) {
    if (!LoggingOn(settings)) return NO_ERROR;
    if (APIRET rc = AllocateDataFile(settings, dataPath, dataName)) return rc;
    ReleaseDataFile(settings, dataPath, dataName);
    return NO_ERROR;
  }
  os2::dos::NewFile own;
  os2::dos::NewFile* data = &own;
  APIRET filled = NO_ERROR;
  std::string takenAhead;
  if (ahead && ahead->filled != ERROR_NOT_READY) {
    data = &ahead->file;
    filled = ahead->filled;
    takenAhead = ahead->name;
    ahead->taken = true;
  } else {
    if (APIRET rc = NewDataFile(settings, own)) return rc;
    filled = FillEaDataFile(own, *known);
  }
  if (filled != NO_ERROR) {
    ReportErrorOnLine(settings, filled, place);
    return filled;
  }
  if (APIRET rc = NameFilledFile(settings, *data, takenAhead, dataPath, dataName)) return rc;
  const ULONG size = static_cast<ULONG>(known->size());
  if (APIRET rc = WriteControlFile(settings, EaRecord(size, dataName, path))) {
    DiscardDataFile(dataPath);
    return rc;
  }
  return WriteRestoreScript(settings, ScriptEaLine(BootDriveLetter(), path, dataName));
}

// The attributes and EA size of a directory. One whose attributes and
// extended attributes cannot be read (a damaged store) is reported and
// saved without them, so that what it holds is still saved.
APIRET QueryItemStatus(WorkplaceSettings& settings, std::string_view path, FILESTATUS4& status, int place) {
  const APIRET rc = DosQueryPathInfo(path, FIL_QUERYEASIZE, &status, sizeof status);
  if (rc != ERROR_EA_FILE_CORRUPT) return rc;
  ReportErrorOnLine(settings, rc, place);
  status.attrFile = FILE_DIRECTORY;
  status.cbList = 0;
  return NO_ERROR;
}

// The data file of a running profile: a fresh profile holding its every
// entry. One that does not read back whole fails the item: a set holding
// an empty profile would restore as an empty workplace.
APIRET StoreProfileData(WorkplaceSettings& settings, std::string_view role, std::string& dataPath,
                        std::string& dataName) {
  if (APIRET rc = AllocateDataFile(settings, dataPath, dataName)) return rc;
  // Only "target not opened" can be told from a success (whose TRUE is 1,
  // the code of a source that did not open).
  APIRET rc = NO_ERROR;
  const ULONG copied = CopyProfileContents(Anchor(settings), role, dataPath);
  if (copied == kCopyTargetNotOpened)
    rc = ERROR_OPEN_FAILED;
  else if (!ProfileReadsWhole(Anchor(settings), dataPath))
    rc = ERROR_INVALID_DATA;
  if (rc == NO_ERROR) rc = SetDataFileAttributes(dataPath);
  if (rc != NO_ERROR) DiscardDataFile(dataPath);
  return rc;
}

// Fills the data file of a file: a copy, read-only and archived when it
// appears under its number; the file's attributes come back in `eas`.
APIRET FillFileData(os2::dos::NewFile& data, const os2::dos::ResolvedPath& source, os2::dos::Bytes& eas) {
  if (APIRET rc = data.CopyFrom(source, eas)) return rc;
  data.SetAttributes(kDataFileAttributes);
  return NO_ERROR;
}

// The data file of any other file, filled before it is given its number.
APIRET StoreFileData(WorkplaceSettings& settings, const os2::dos::ResolvedPath& source, std::string& dataPath,
                     std::string& dataName, os2::dos::Bytes& eas) {
  os2::dos::NewFile data;
  if (APIRET rc = NewDataFile(settings, data)) return rc;
  if (APIRET rc = FillFileData(data, source, eas)) return rc;
  return PublishDataFile(settings, data, dataPath, dataName);
}

// What a file leaves in the set once its data file is stored (`rc` 0) or
// not: its record, its script lines and its EA data file.
APIRET RecordFile(WorkplaceSettings& settings, const FILEFINDBUF4& found, std::string_view path,
                  ObjectHandles handles, APIRET rc, const std::string& dataPath, const std::string& dataName,
                  const os2::dos::Bytes* eas, FilledEaData* eaData = nullptr) {
  // A file whose attributes cannot be read is left out; the rest goes on.
  if (rc == ERROR_EA_FILE_CORRUPT) {
    ReportErrorOnLine(settings, rc, kPlaceFileEas);
    return NO_ERROR;
  }
  if (rc != NO_ERROR) return rc;
  const ULONG handle = handles == ObjectHandles::With ? QueryObjectHandle(path) : 0;
  const ULONG size = std::max(found.cbFile, found.cbFileAlloc);
  if (APIRET rc = WriteControlFile(settings, FileRecord(found.attrFile, size, dataName, path, handle))) {
    DiscardDataFile(dataPath);
    return rc;
  }
  if (APIRET rc = WriteRestoreScript(settings, ScriptFileLines(BootDriveLetter(), path, dataName, found.attrFile)))
    return rc;
  if (!HasAttributesToSave(settings, found.cbList)) return NO_ERROR;
  return SaveItemExtendedAttributes(settings, path, kPlaceFileEas, eas, eaData);
}

// `folder` is the listed folder, resolved, or none when it did not resolve.
APIRET BackupOneFile(WorkplaceSettings& settings, const FILEFINDBUF4& found, const os2::dos::ResolvedPath* folder,
                     std::string_view path, ObjectHandles handles, std::optional<std::string_view> role) {
  ReportFormatted(settings, Anchor(settings), kStrBackupFile, std::string(path).c_str());
  if (!IsRecordablePath(path)) {
    ReportErrorOnLine(settings, ERROR_INVALID_NAME, kPlaceUnrecordableFile);
    return NO_ERROR;
  }
  std::string dataPath, dataName;
  std::optional<os2::dos::Bytes> eas;
  APIRET rc = NO_ERROR;
  if (role) {
    rc = StoreProfileData(settings, *role, dataPath, dataName);
  } else {
    eas.emplace();
    os2::dos::ResolvedPath source;
    rc = folder ? os2::dos::ListedEntryOf(*folder, {found.achName, found.cchName}, source)
                : os2::dos::ResolvePath(path, source);
    if (rc == NO_ERROR) rc = StoreFileData(settings, source, dataPath, dataName, *eas);
  }
  return RecordFile(settings, found, path, handles, rc, dataPath, dataName, eas ? &*eas : nullptr);
}

// Files filled at most ahead of the one taken: a bound on memory and on
// what a failure has to wait for.
constexpr size_t kMostFilesAhead = 64;

// A listed file whose data file is being filled on a copy thread. The file
// and its EAs stay where the thread was told, however the entry moves.
struct FillingFile {
  FILEFINDBUF4 found;
  std::string path;
  std::string name;  // the data file name taken at queueing, if any
  std::unique_ptr<os2::dos::NewFile> data;
  std::unique_ptr<os2::dos::Bytes> eas;
  std::unique_ptr<FilledEaData> eaData;  // none when the listing showed no EAs
  std::future<APIRET> filled;
  std::future<void> named;  // with `name`: done naming on the naming thread
};

// The files of one listing whose data files are filled on copy threads
// and named on the naming thread, while the backup's own thread takes them
// in listing order and does all the rest (records, reports, a name of its
// own for a file the naming thread could not name) as for a file copied in
// place.
class FilesAhead {
 public:
  FilesAhead(WorkplaceSettings& settings, CopyWorkers& workers, CopyWorkers& namer, ObjectHandles handles)
      : settings_(settings), workers_(workers), namer_(namer), handles_(handles) {}
  // Nothing may still be filled or named once the listing is done with: a
  // file not taken is dropped.
  ~FilesAhead() {
    for (FillingFile& file : files_) {
      file.filled.wait();
      if (file.named.valid()) file.named.wait();
      DropNamedAhead(file, false);
    }
  }
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // Starts filling the data file of a listed file that needs no step of
  // the backup's own before its copy; false leaves it to BackupOneFile.
  bool Queue(const FILEFINDBUF4& found, const os2::dos::ResolvedPath* folder, const std::string& path);
  // The results of the files queued, in order: 0, or the error that ends
  // the backup.
  APIRET TakeAll();
  // The same for the first queued file, once as many as the bound are.
  APIRET TakeFirstWhenFull() { return files_.size() < kMostFilesAhead ? NO_ERROR : TakeFirst(); }

 private:
  APIRET TakeFirst();
  // Deletes what the naming thread named for `file` that no record names:
  // its data file unless `recorded`, its EA data file unless it was taken.
  void DropNamedAhead(FillingFile& file, bool recorded) const;

  WorkplaceSettings& settings_;
  CopyWorkers& workers_;
  CopyWorkers& namer_;
  const ObjectHandles handles_;
  std::deque<FillingFile> files_;
};

bool FilesAhead::Queue(const FILEFINDBUF4& found, const os2::dos::ResolvedPath* folder, const std::string& path) {
  if (!folder || !IsRecordablePath(path)) return false;
  os2::dos::ResolvedPath source;
  if (os2::dos::ListedEntryOf(*folder, {found.achName, found.cchName}, source) != NO_ERROR) return false;
  auto data = std::make_unique<os2::dos::NewFile>();
  if (NewDataFile(settings_, *data) != NO_ERROR) return false;
  // A drive of limited room is filled one file after the other, so that
  // the file found not to fit is the same one as in a copy in place.
  if (archiveFolder.resolved.driveConfig->capacity != 0) return false;
  std::unique_ptr<FilledEaData> eaData;
  if (found.cbList > kEmptyEaListSize) {
    eaData = std::make_unique<FilledEaData>();
    if (NewDataFile(settings_, eaData->file) != NO_ERROR) eaData.reset();
  }
  // Without a log, whose lines follow the names in turn, the files are
  // named on a thread of their own as soon as they are filled: the link
  // into the archive folder is most of the work of a file, and the names
  // are taken here in the order the backup would take them, so numbers
  // follow the listing as before. One thread, as links into one folder
  // wait for each other.
  std::string name;
  std::shared_ptr<std::promise<void>> naming;
  if (!LoggingOn(settings_)) {
    name = TakeNextDataFileName(settings_);
    if (eaData) eaData->name = TakeNextDataFileName(settings_);
    naming = std::make_shared<std::promise<void>>();
  }
  FillingFile& file = files_.emplace_back(FillingFile{found, path, std::move(name), std::move(data),
                                                      std::make_unique<os2::dos::Bytes>(), std::move(eaData), {}, {}});
  if (naming) file.named = naming->get_future();
  file.filled = workers_.Run([data = file.data.get(), eas = file.eas.get(), eaData = file.eaData.get(),
                              name = file.name, naming, &namer = namer_, source = std::move(source)] {
    const APIRET rc = FillFileData(*data, source, *eas);
    if (rc == NO_ERROR && eaData && eas->size() > kEmptyEaListSize)
      eaData->filled = FillEaDataFile(eaData->file, *eas);
    if (!naming) return rc;
    if (rc != NO_ERROR) {
      naming->set_value();
      return rc;
    }
    // A name found taken (another station's) leaves the file unnamed, to
    // take the next free one on the backup's thread.
    namer.Run([data, eaData, name, naming] {
      data->Publish(name);
      if (eaData && eaData->filled == NO_ERROR) eaData->file.Publish(eaData->name);
      naming->set_value();
      return NO_ERROR;
    });
    return rc;
  });
  return true;
}

APIRET FilesAhead::TakeFirst() {
  FillingFile file = std::move(files_.front());
  files_.pop_front();
  ReportFormatted(settings_, Anchor(settings_), kStrBackupFile, file.path.c_str());
  APIRET rc = file.filled.get();
  if (file.named.valid()) file.named.wait();
  std::string dataPath, dataName;
  if (rc == NO_ERROR) rc = NameFilledFile(settings_, *file.data, file.name, dataPath, dataName);
  // A named data file is seen to by RecordFile (given back when its record
  // fails), as one named here is.
  rc = RecordFile(settings_, file.found, file.path, handles_, rc, dataPath, dataName, file.eas.get(),
                  file.eaData.get());
  DropNamedAhead(file, true);
  return rc;
}

void FilesAhead::DropNamedAhead(FillingFile& file, bool recorded) const {
  // Called for every file taken: the location is spelt out only when there
  // is something to drop.
  auto drop = [this](const std::string& name) {
    DiscardDataFile(JoinPath(settings_.ArchiveLocation().value_or(""), name));
  };
  if (!recorded && file.data->Published()) drop(file.name);
  if (file.eaData && file.eaData->file.Published() && !file.eaData->taken) drop(file.eaData->name);
}

APIRET FilesAhead::TakeAll() {
  while (!files_.empty())
    if (APIRET rc = TakeFirst()) return rc;
  return NO_ERROR;
}

std::vector<std::string> SubdirectoriesOf(std::string_view path, APIRET& rc) {
  std::vector<std::string> names;
  DirectoryListing listing(JoinPath(path, "*.*"), kDirectoriesOnly);
  ListedEntry entry;
  while (listing.Next(entry)) {
    if (entry.name() == "." || entry.name() == "..") continue;
    names.emplace_back(entry.name());
  }
  rc = listing.Error();
  return names;
}

// The folder part of a file specification, resolved once for all the
// files listed in it; none for a folder relative to a current directory
// (each file is then resolved by its own path) or one that does not resolve.
std::optional<os2::dos::ResolvedPath> ResolveListedFolder(std::string_view directory) {
  if (directory.empty() || directory.back() == ':') return std::nullopt;
  os2::dos::ResolvedPath folder;
  if (os2::dos::ResolvePath(directory, folder) != NO_ERROR || !folder.exists || !folder.isDirectory)
    return std::nullopt;
  return folder;
}

// Ends a backup that has written nothing yet, reporting `rc`.
APIRET EndBeforeSet(WorkplaceSettings& settings, APIRET rc) {
  ReportFailure(settings, rc);
  settings.SetOperationAnchor(0);
  return rc;
}

// Deletes the set being written, reporting `rc` first unless it is 0.
APIRET AbandonSet(WorkplaceSettings& settings, APIRET rc) {
  if (rc != NO_ERROR) ReportFailure(settings, rc);
  if (settings.ControlFileName()) {
    const std::string controlFile = *settings.ControlFileName();
    DeleteArchiveSet(settings, Anchor(settings), controlFile);
  }
  settings.SetOperationAnchor(0);
  return rc;
}

// What a set cannot do without: a desktop directory that is there, and
// running profiles that read whole. 0, or the reason no set is written.
APIRET CheckWorkplaceReadable(const WorkplaceSettings& settings) {
  if (!IsSet(settings.DesktopDirectory()) || !DirectoryExists(*settings.DesktopDirectory()))
    return ERROR_PATH_NOT_FOUND;
  if (IsSet(settings.UserProfile()) && !ProfileReadsWhole(Anchor(settings), "USER")) return ERROR_INVALID_DATA;
  if (IsSet(settings.SystemProfile()) && !ProfileReadsWhole(Anchor(settings), "SYSTEM")) return ERROR_INVALID_DATA;
  return NO_ERROR;
}

BOOL HeaderPathsRecordable(const WorkplaceSettings& settings) {
  for (const auto* path : {&settings.DesktopDirectory(), &settings.UserProfile(), &settings.SystemProfile()})
    if (*path && !IsRecordablePath(**path)) return FALSE;
  return TRUE;
}

APIRET WriteHeader(WorkplaceSettings& settings) {
  const std::string header = DesktopHeaderLine(settings.DesktopDirectory().value_or(""));
  if (APIRET rc = WriteControlFile(settings, header)) return rc;
  if (APIRET rc = WriteControlFile(settings, UserProfileHeaderLine(settings.UserProfile().value_or(""))))
    return rc;
  if (APIRET rc = WriteControlFile(settings, SystemProfileHeaderLine(settings.SystemProfile().value_or(""))))
    return rc;
  if (APIRET rc = WriteControlFile(settings, ConfigSysHeaderLine(BootDriveLetter()))) return rc;
  return WriteRestoreScript(settings, ScriptFirstLine());
}

}  // namespace

void SetObjectHandleQuery(ObjectHandleQuery query) {
  std::lock_guard lock(queryMutex);
  objectHandleQuery = std::move(query);
}

namespace {

// What the walk of one backup shares: the copy threads, the naming
// thread, and the file listing read ahead on a copy thread.
struct BackupWalk {
  CopyWorkers namer{1};  // first: the copy threads hand it their files until they end
  CopyWorkers workers;
  ListingAhead nextFiles{workers, kFilesOnly, FIL_QUERYEASIZE};  // last: it ends before the threads
};

APIRET BackupFilesWith(BackupWalk& walk, WorkplaceSettings& settings, std::string_view fileSpec,
                       ObjectHandles handles, std::optional<std::string_view> role, std::string next = {});

// `next` is the file specification whose listing the walk most likely
// wants after this tree's (none when not known).
APIRET BackupTreeWith(BackupWalk& walk, WorkplaceSettings& settings, std::string_view path, ObjectHandles handles,
                      std::string next = {}) {
  ReportFormatted(settings, Anchor(settings), kStrBackupDir, std::string(path).c_str());
  if (!IsRecordablePath(path)) {
    ReportErrorOnLine(settings, ERROR_INVALID_NAME, kPlaceUnrecordableDirectory);
    return NO_ERROR;
  }
  FILESTATUS4 status{};
  if (APIRET rc = QueryItemStatus(settings, path, status, kPlaceDirectoryEas)) return rc;
  const ULONG handle = handles == ObjectHandles::With ? QueryObjectHandle(path) : 0;
  if (APIRET rc = WriteControlFile(settings, DirRecord(status.attrFile, handle, path))) return rc;
  if (APIRET rc = WriteRestoreScript(settings, ScriptDirLine(path))) return rc;
  if (HasAttributesToSave(settings, status.cbList))
    if (APIRET rc = SaveItemExtendedAttributes(settings, path, kPlaceDirectoryEas)) return rc;

  APIRET rc = NO_ERROR;
  const std::vector<std::string> subdirectories = SubdirectoriesOf(path, rc);
  if (rc != NO_ERROR) return rc;
  const std::string ownFiles = JoinPath(path, "*.*");
  for (size_t i = 0; i < subdirectories.size(); ++i) {
    // After a folder without subfolders of its own come the files of its
    // next sibling, or, after the last one, this folder's own.
    std::string then =
        i + 1 < subdirectories.size() ? JoinPath(JoinPath(path, subdirectories[i + 1]), "*.*") : ownFiles;
    if (APIRET walked = BackupTreeWith(walk, settings, JoinPath(path, subdirectories[i]), handles, std::move(then)))
      return walked;
  }
  return BackupFilesWith(walk, settings, ownFiles, ObjectHandles::Without, std::nullopt, std::move(next));
}

// The files of one listing, their records gathered for the set; the
// listing of `next` is read meanwhile.
APIRET BackupListedFiles(BackupWalk& walk, WorkplaceSettings& settings, std::string_view fileSpec,
                         ObjectHandles handles, std::optional<std::string_view> role, std::string next) {
  const std::unique_ptr<DirectoryListing> files = walk.nextFiles.Take(fileSpec);
  DirectoryListing& listing = *files;
  if (!next.empty()) walk.nextFiles.Start(std::move(next));
  const std::string_view directory = os2::dos::DirectoryPartOf(fileSpec);
  const std::optional<os2::dos::ResolvedPath> folder = role ? std::nullopt : ResolveListedFolder(directory);
  FilesAhead ahead(settings, walk.workers, walk.namer, handles);
  std::string path;
  ListedEntry entry;
  while (listing.Next(entry)) {
    path.assign(directory);
    path += entry.name();
    if (APIRET rc = ahead.TakeFirstWhenFull()) return rc;
    if (!role && ahead.Queue(*entry.entry, folder ? &*folder : nullptr, path)) continue;
    if (APIRET rc = ahead.TakeAll()) return rc;
    if (APIRET rc = BackupOneFile(settings, *entry.entry, folder ? &*folder : nullptr, path, handles, role))
      return rc;
  }
  if (APIRET rc = ahead.TakeAll()) return rc;
  return listing.Error();
}

APIRET BackupFilesWith(BackupWalk& walk, WorkplaceSettings& settings, std::string_view fileSpec,
                       ObjectHandles handles, std::optional<std::string_view> role, std::string next) {
  const APIRET rc = BackupListedFiles(walk, settings, fileSpec, handles, role, std::move(next));
  // A folder's records reach the control file together: a backup killed
  // later leaves no data file of this folder unnamed.
  const APIRET flushed = FlushArchiveSet(settings);
  return rc != NO_ERROR ? rc : flushed;
}

}  // namespace

APIRET BackupDirectoryTree(WorkplaceSettings& settings, std::string_view path, ObjectHandles handles) {
  BackupWalk walk;
  return BackupTreeWith(walk, settings, path, handles);
}

APIRET BackupFiles(WorkplaceSettings& settings, std::string_view fileSpec, ObjectHandles handles,
                   std::optional<std::string_view> role) {
  BackupWalk walk;
  return BackupFilesWith(walk, settings, fileSpec, handles, role);
}

APIRET BackupImage(WorkplaceSettings& settings, HAB hab) {
  settings.SetOperationAnchor(hab);
  if (APIRET rc = settings.CheckArchiveLocation()) return EndBeforeSet(settings, rc);
  ReportProgress(settings, hab, std::nullopt, kStrInitiatedBackup);
  if (!HeaderPathsRecordable(settings)) return EndBeforeSet(settings, ERROR_INVALID_NAME);
  if (APIRET rc = CheckWorkplaceReadable(settings)) return EndBeforeSet(settings, rc);

  ForgetArchiveFolder();
  ArchiveListing listing;
  ScanDataFiles(settings, listing);
  if (APIRET rc = OpenArchiveSet(settings)) return EndBeforeSet(settings, rc);
  if (APIRET rc = WriteHeader(settings)) return AbandonSet(settings, rc);
  BackupWalk walk;  // for the whole set: its threads start once

  if (StopRequested()) return AbandonSet(settings, NO_ERROR);
  if (IsSet(settings.DesktopDirectory()))
    if (APIRET rc = BackupTreeWith(walk, settings, *settings.DesktopDirectory(), ObjectHandles::With))
      return AbandonSet(settings, rc);

  if (StopRequested()) return AbandonSet(settings, NO_ERROR);
  if (IsSet(settings.UserProfile()))
    if (APIRET rc = BackupFilesWith(walk, settings, *settings.UserProfile(), ObjectHandles::Without, "USER"))
      return AbandonSet(settings, rc);
  if (IsSet(settings.SystemProfile()))
    if (APIRET rc = BackupFilesWith(walk, settings, *settings.SystemProfile(), ObjectHandles::Without, "SYSTEM"))
      return AbandonSet(settings, rc);

  for (const std::string& fileSpec : SplitNameList(settings.AdditionalFiles())) {
    if (StopRequested()) return AbandonSet(settings, NO_ERROR);
    if (APIRET rc = BackupFilesWith(walk, settings, fileSpec, ObjectHandles::Without, std::nullopt))
      return AbandonSet(settings, rc);
  }

  if (APIRET rc = WriteRestoreScript(settings, ScriptTrailer())) return AbandonSet(settings, rc);
  const std::string controlFile = settings.ControlFileName().value_or("");
  if (APIRET rc = CloseArchiveSet(settings)) {
    ReportFailure(settings, rc);
    DeleteArchiveSet(settings, hab, controlFile);
    settings.SetOperationAnchor(0);
    return rc;
  }
  ReportProgress(settings, hab, std::nullopt, kStrCompletedBackup);
  PruneArchiveSets(settings, hab, listing);
  settings.SetOperationAnchor(0);
  return NO_ERROR;
}

}  // namespace wddesk
