/*
 * Holds the run's settings in memory and moves the lasting ones between that record and the
 * settings profile. LoadSettings reads each stored value and passes it through the record's
 * setters, so their limits and the log switch apply to stored values too; SaveSettings writes them
 * back from the getters. Lists travel as flat blocks of zero-terminated names in both directions,
 * and SplitNameList and JoinNameList convert them to and from separate strings. Nothing reaches
 * the profile by changing the record alone: SaveSettings has to be called afterwards.
 */
#include "workplace_settings.h"

#include <cstring>
#include <new>

#include "dos/dos.h"
#include "dos/paths.h"
#include "settings_profile.h"

namespace wddesk {

// Walks the block name by name: "A\0BC\0\0" has names at 0 and 2, and the zero at 5 ends the loop.
std::vector<std::string> SplitNameList(std::span<const char> list) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < list.size() && list[at] != '\0') {
    const char* start = list.data() + at;
    // The search is bounded by what is left of the block, so a last name without its zero is still
    // taken whole. The step below then puts the position one past the size, which the loop test
    // catches.
    size_t length = strnlen(start, list.size() - at);
    names.emplace_back(start, length);
    at += length + 1;
  }
  return names;
}

// emplace destroys the old string before it copies the new one, so the text must not be a view of
// the field being set.
static void Assign(std::optional<std::string>& field, std::optional<std::string_view> text) {
  if (text) field.emplace(*text);
}

void WorkplaceSettings::SetDesktopDirectory(std::optional<std::string_view> text) { Assign(desktopDirectory_, text); }
void WorkplaceSettings::SetUserProfile(std::optional<std::string_view> text) { Assign(userProfile_, text); }
void WorkplaceSettings::SetSystemProfile(std::optional<std::string_view> text) { Assign(systemProfile_, text); }
void WorkplaceSettings::SetUserResourceFile(std::optional<std::string_view> text) { Assign(userResourceFile_, text); }
void WorkplaceSettings::SetSystemResourceFile(std::optional<std::string_view> text) {
  Assign(systemResourceFile_, text);
}
void WorkplaceSettings::SetPreviousDesktopDirectory(std::optional<std::string_view> text) {
  Assign(previousDesktopDirectory_, text);
}
void WorkplaceSettings::SetPreviousUserProfile(std::optional<std::string_view> text) {
  Assign(previousUserProfile_, text);
}
void WorkplaceSettings::SetPreviousSystemProfile(std::optional<std::string_view> text) {
  Assign(previousSystemProfile_, text);
}
void WorkplaceSettings::SetArchiveLocation(std::optional<std::string_view> text) { Assign(archiveLocation_, text); }
void WorkplaceSettings::SetResponseFile(std::optional<std::string_view> text) { Assign(responseFile_, text); }
void WorkplaceSettings::SetControlFileName(std::optional<std::string_view> text) { Assign(controlFileName_, text); }
void WorkplaceSettings::SetRestoreScriptName(std::optional<std::string_view> text) {
  Assign(restoreScriptName_, text);
}

void WorkplaceSettings::SetLogFile(std::optional<std::string_view> text) {
  if (!text) {
    logFile_.reset();
    logEnabled_ = 0;
    return;
  }
  logFile_.emplace(*text);
  logEnabled_ = 1;
}

// The new name takes the place of the final zero byte, and a new one follows.
static void AppendToList(NameList& list, std::string_view name) {
  // Only one zero is dropped, so a list that is not empty must already end in two: the terminator
  // of its last name and the closing one. An empty name would read as the end of the list in
  // SplitNameList.
  if (!list.empty() && list.back() == '\0') list.pop_back();
  list.insert(list.end(), name.begin(), name.end());
  list.push_back('\0');
  list.push_back('\0');
}

void WorkplaceSettings::Append(NameList& list, std::string_view name) { AppendToList(list, name); }

NameList JoinNameList(const std::vector<std::string>& names) {
  NameList list;
  for (const std::string& name : names) AppendToList(list, name);
  return list;
}

APIRET WorkplaceSettings::CheckArchiveLocation() const {
  if (!archiveLocation_) return ERROR_PATH_NOT_FOUND;
  // The query needs a buffer to fill, but only its return code is used.
  FILESTATUS3 status{};
  return DosQueryPathInfo(*archiveLocation_, FIL_STANDARD, &status, sizeof status);
}

WorkplaceSettings& TheWorkplaceSettings() {
  // Built on the first call; the language makes that initialization happen once even if threads
  // race for it.
  static WorkplaceSettings settings;
  return settings;
}

// --- Loading and saving ------------------------------------------------------------------

static std::string ReadStoredArchiveLocation() {
  // The first call, with no buffer, asks for the size and the second fills a buffer of that size.
  ULONG size = ReadArchiveLocation(0, nullptr);
  std::string text(size, '\0');
  ReadArchiveLocation(size, text.data());
  // Cuts the string at its first zero byte, so terminators counted in the size do not become part
  // of the path.
  text.resize(strnlen(text.data(), text.size()));
  return text;
}

static std::optional<std::string> ReadStoredLogFile() {
  ULONG size = ReadLogFileSpec(0, nullptr);
  // No value here makes SetLogFile clear the name and switch logging off, so a stored setting of
  // size 0 also overrides a log file the record already held.
  if (size == 0) return std::nullopt;
  std::string text(size, '\0');
  ReadLogFileSpec(size, text.data());
  text.resize(strnlen(text.data(), text.size()));
  return text;
}

// Reads a list into a zeroed block of its size. A missing key gives an empty
// list; a block that cannot be had leaves the record's list as it was.
using ListReader = ULONG (*)(std::span<char>);
static std::optional<NameList> ReadStoredList(ListReader read) {
  ULONG size = read({});
  NameList list;
  try {
    list.assign(size, '\0');
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (size > 0) read(list);
  return list;
}

void LoadSettings(WorkplaceSettings& settings) {
  settings.SetReuseDefaultNames(ReadReUseDefaultNames());
  settings.SetUpdateConfigSys(ReadUpdateConfigSys());
  settings.SetCleanupAfterRestore(ReadCleanupAfterRestore());
  settings.SetPortableRestore(ReadRunPortabilityProcedure());
  settings.SetMaxGenerations(ReadMaxGenerations());
  settings.SetMaxWorkplaces(ReadMaxWorkplaces());
  settings.SetArchiveLocation(ReadStoredArchiveLocation());
  settings.SetLogFile(ReadStoredLogFile());
  // The test is whether a list was returned, not whether it has names: an empty one still goes to
  // the setter and clears the record's list.
  if (auto list = ReadStoredList(ReadImageBackupFiles)) settings.SetAdditionalFiles(*list);
  if (auto list = ReadStoredList(ReadCopyUserApplications)) settings.SetCopyUserApplications(*list);
  if (auto list = ReadStoredList(ReadCopySystemApplications)) settings.SetCopySystemApplications(*list);
}

void SaveSettings(const WorkplaceSettings& settings) {
  WriteReUseDefaultNames(settings.ReuseDefaultNames());
  WriteUpdateConfigSys(settings.UpdateConfigSys());
  WriteCleanupAfterRestore(settings.CleanupAfterRestore());
  WriteRunPortabilityProcedure(settings.PortableRestore());
  WriteMaxGenerations(settings.MaxGenerations());
  WriteMaxWorkplaces(settings.MaxWorkplaces());
  // Without an archive location the stored one is left as it is, whereas a missing log file is
  // passed on below.
  if (settings.ArchiveLocation()) WriteArchiveLocation(*settings.ArchiveLocation());
  if (settings.LogFile())
    WriteLogFileSpec(*settings.LogFile());
  else
    WriteLogFileSpec(std::nullopt);
  WriteImageBackupFiles(settings.AdditionalFiles());
  WriteCopyUserApplications(settings.CopyUserApplications());
  WriteCopySystemApplications(settings.CopySystemApplications());
}

// With boot drive C the block holds names of 13, 15 and 14 characters, three terminators and the
// closing zero, 46 bytes in all. No record is updated, so a later SaveSettings replaces these
// names with the list its record holds.
void WriteDefaultBackupFiles() {
  const std::string boot(1, os2::dos::BootDriveLetter());
  NameList list;
  for (const char* file : {":\\CONFIG.SYS", ":\\AUTOEXEC.BAT", ":\\STARTUP.CMD"}) AppendToList(list, boot + file);
  WriteImageBackupFiles(list);
}

}  // namespace wddesk
