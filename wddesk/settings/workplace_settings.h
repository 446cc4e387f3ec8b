// WorkplaceSettings: WDDESK's one record of the run's settings (loaded from
// and saved to the settings profile, settings_profile.h) and of the paths and
// handles of the operation in progress.
//
// The process has one record, TheWorkplaceSettings(). Functions that fill or
// read the whole record (LoadSettings, SaveSettings, WriteOnlineWorkplace)
// take it as a parameter, so WDSETUP and tests can use records of their own;
// the engine's role lookup (engine/workplace_profiles.h) reads the
// process-wide one. The main thread fills it before a worker starts and does
// not touch it while the worker runs; no locks are taken.
//
// Lists (additional files, applications to copy) keep the profile's byte
// layout: zero-terminated names end to end and one more zero byte. An empty
// vector is "no list"; its length counts the final zero byte.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// Data file numbers of an archive set wrap to 0 above this.
inline constexpr LONG kMaxDataFileNumber = 99999999;
// On-line workplace slots on the boot drive: a stored value above 35 means 36.
inline constexpr ULONG kMaxWorkplaceSlots = 36;

using NameList = std::vector<char>;

// The names of a list in this layout, stopping at the first empty name or at
// the end of the block, whichever comes first.
std::vector<std::string> SplitNameList(std::span<const char> list);
// The list of these names; empty for none.
NameList JoinNameList(const std::vector<std::string>& names);

class WorkplaceSettings {
 public:
  // --- Workplace being backed up, restored, switched to or registered ------
  // String setters leave the field unchanged when given none.
  const std::optional<std::string>& DesktopDirectory() const { return desktopDirectory_; }
  const std::optional<std::string>& UserProfile() const { return userProfile_; }
  const std::optional<std::string>& SystemProfile() const { return systemProfile_; }
  const std::optional<std::string>& UserResourceFile() const { return userResourceFile_; }
  const std::optional<std::string>& SystemResourceFile() const { return systemResourceFile_; }
  void SetDesktopDirectory(std::optional<std::string_view> text);
  void SetUserProfile(std::optional<std::string_view> text);
  void SetSystemProfile(std::optional<std::string_view> text);
  void SetUserResourceFile(std::optional<std::string_view> text);
  void SetSystemResourceFile(std::optional<std::string_view> text);

  // --- The workplace running when the operation began (filled by the engine)
  const std::optional<std::string>& PreviousDesktopDirectory() const { return previousDesktopDirectory_; }
  const std::optional<std::string>& PreviousUserProfile() const { return previousUserProfile_; }
  const std::optional<std::string>& PreviousSystemProfile() const { return previousSystemProfile_; }
  void SetPreviousDesktopDirectory(std::optional<std::string_view> text);
  void SetPreviousUserProfile(std::optional<std::string_view> text);
  void SetPreviousSystemProfile(std::optional<std::string_view> text);

  // --- Lasting settings ---------------------------------------------------------
  const std::optional<std::string>& ArchiveLocation() const { return archiveLocation_; }
  void SetArchiveLocation(std::optional<std::string_view> text);
  // 0 when the archive location exists on disk, the error of the query
  // otherwise, ERROR_PATH_NOT_FOUND when the record has none.
  APIRET CheckArchiveLocation() const;

  // The log file: none clears it and switches logging off, a text sets it
  // and switches logging on. Logging is on exactly while a log file is held.
  const std::optional<std::string>& LogFile() const { return logFile_; }
  void SetLogFile(std::optional<std::string_view> text);
  BOOL LogEnabled() const { return logEnabled_; }

  // Lists: a setter copies the block (an empty one clears the list); an
  // appender adds one name before the final zero byte ("A\0" + "B" gives
  // "A\0B\0\0", length 5; a new list "A\0\0", length 3).
  std::span<const char> AdditionalFiles() const { return additionalFiles_; }
  std::span<const char> CopyUserApplications() const { return copyUserApplications_; }
  std::span<const char> CopySystemApplications() const { return copySystemApplications_; }
  ULONG AdditionalFilesLength() const { return Length(additionalFiles_); }
  ULONG CopyUserApplicationsLength() const { return Length(copyUserApplications_); }
  ULONG CopySystemApplicationsLength() const { return Length(copySystemApplications_); }
  void SetAdditionalFiles(std::span<const char> block) { additionalFiles_.assign(block.begin(), block.end()); }
  void SetCopyUserApplications(std::span<const char> block) { copyUserApplications_.assign(block.begin(), block.end()); }
  void SetCopySystemApplications(std::span<const char> block) { copySystemApplications_.assign(block.begin(), block.end()); }
  void AppendAdditionalFile(std::string_view name) { Append(additionalFiles_, name); }
  void AppendCopyUserApplication(std::string_view name) { Append(copyUserApplications_, name); }
  void AppendCopySystemApplication(std::string_view name) { Append(copySystemApplications_, name); }

  ULONG MaxGenerations() const { return maxGenerations_; }
  void SetMaxGenerations(ULONG value) { maxGenerations_ = value; }
  ULONG MaxWorkplaces() const { return maxWorkplaces_; }
  // Values above 35 are stored as 36; there is no lower bound.
  void SetMaxWorkplaces(ULONG value) { maxWorkplaces_ = value > kMaxWorkplaceSlots - 1 ? kMaxWorkplaceSlots : value; }
  BOOL ReuseDefaultNames() const { return reuseDefaultNames_; }
  void SetReuseDefaultNames(BOOL value) { reuseDefaultNames_ = value; }
  BOOL UpdateConfigSys() const { return updateConfigSys_; }
  void SetUpdateConfigSys(BOOL value) { updateConfigSys_ = value; }
  BOOL CleanupAfterRestore() const { return cleanupAfterRestore_; }
  void SetCleanupAfterRestore(BOOL value) { cleanupAfterRestore_ = value; }
  BOOL PortableRestore() const { return portableRestore_; }
  void SetPortableRestore(BOOL value) { portableRestore_ = value; }

  // --- This run ------------------------------------------------------------------
  // Which archive set a restore takes, 0 = newest; set only by /REV.
  ULONG RevisionLevel() const { return revisionLevel_; }
  void SetRevisionLevel(ULONG value) { revisionLevel_ = value; }
  const std::optional<std::string>& ResponseFile() const { return responseFile_; }
  void SetResponseFile(std::optional<std::string_view> text);

  // --- Engine: the archive set being written and the running operation -------
  const std::optional<std::string>& ControlFileName() const { return controlFileName_; }
  const std::optional<std::string>& RestoreScriptName() const { return restoreScriptName_; }
  void SetControlFileName(std::optional<std::string_view> text);
  void SetRestoreScriptName(std::optional<std::string_view> text);
  void ClearControlFileName() { controlFileName_.reset(); }
  void ClearRestoreScriptName() { restoreScriptName_.reset(); }
  HFILE ControlFileHandle() const { return controlFileHandle_; }
  void SetControlFileHandle(HFILE file) { controlFileHandle_ = file; }
  HFILE RestoreScriptHandle() const { return restoreScriptHandle_; }
  void SetRestoreScriptHandle(HFILE file) { restoreScriptHandle_ = file; }
  // Text for the open set's control file and restore script that is not
  // written yet (archive_store.h gathers it).
  std::string& PendingControlText() { return pendingControlText_; }
  std::string& PendingScriptText() { return pendingScriptText_; }
  // Values above kMaxDataFileNumber wrap to 0.
  LONG NextDataFileNumber() const { return nextDataFileNumber_; }
  void SetNextDataFileNumber(LONG value) { nextDataFileNumber_ = value > kMaxDataFileNumber ? 0 : value; }
  // Anchor block of the worker running the operation, 0 when none.
  HAB OperationAnchor() const { return operationAnchor_; }
  void SetOperationAnchor(HAB hab) { operationAnchor_ = hab; }

 private:
  static ULONG Length(const NameList& list) { return static_cast<ULONG>(list.size()); }
  static void Append(NameList& list, std::string_view name);

  std::optional<std::string> desktopDirectory_;
  std::optional<std::string> userProfile_;
  std::optional<std::string> systemProfile_;
  std::optional<std::string> userResourceFile_;
  std::optional<std::string> systemResourceFile_;
  std::optional<std::string> previousDesktopDirectory_;
  std::optional<std::string> previousUserProfile_;
  std::optional<std::string> previousSystemProfile_;
  std::optional<std::string> archiveLocation_;
  NameList additionalFiles_;
  NameList copyUserApplications_;
  NameList copySystemApplications_;
  std::optional<std::string> logFile_;
  std::optional<std::string> controlFileName_;
  std::optional<std::string> restoreScriptName_;
  std::optional<std::string> responseFile_;
  LONG nextDataFileNumber_ = 0;
  ULONG maxGenerations_ = 99;
  ULONG maxWorkplaces_ = kMaxWorkplaceSlots;
  ULONG revisionLevel_ = 0;
  BOOL reuseDefaultNames_ = 1;
  BOOL updateConfigSys_ = 1;
  BOOL cleanupAfterRestore_ = 0;
  BOOL portableRestore_ = 0;
  BOOL logEnabled_ = 0;
  HFILE controlFileHandle_ = 0;
  HFILE restoreScriptHandle_ = 0;
  std::string pendingControlText_;
  std::string pendingScriptText_;
  HAB operationAnchor_ = 0;
};

// The process's one record, made on first use and kept until the end.
WorkplaceSettings& TheWorkplaceSettings();

// Reads the settings profile into the record: the four flags, generations,
// workplaces (capped at 36), archive location (its default written back when
// missing), log file, the three lists. Paths of the workplace, resource files,
// revision, response file and engine fields stay as they are.
void LoadSettings(WorkplaceSettings& settings);
// Writes the record's lasting settings into the settings profile; a missing
// log file or an empty list deletes its key.
void SaveSettings(const WorkplaceSettings& settings);
// Stores the boot drive's CONFIG.SYS, AUTOEXEC.BAT and STARTUP.CMD as
// ImageBackupFiles, straight into the settings profile.
void WriteDefaultBackupFiles();

}  // namespace wddesk
