// The settings profile WENDARO.INI: where it is, its values (application
// "Wendaro") and the list of on-line workplaces (application "Desktops").
//
// Its path is remembered in the running user profile, "Wendaro" / INIFile (a
// zero-terminated binary entry). The lookup takes, first match wins: that
// entry; the directory in WDPINI; the current drive and directory. A path
// found by the last two is remembered, so every later start finds it.
//
// The profile is opened once (OpenSettingsProfile) and its handle shared by
// the main thread and the one worker the way the record is. While it is not
// open the readers answer their defaults and the writers write nothing: the
// values never stray into the running profiles.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os2def.h"
#include "prf/prf.h"

namespace wddesk {

class WorkplaceSettings;

inline constexpr char kSettingsApplication[] = "Wendaro";
inline constexpr char kDesktopsApplication[] = "Desktops";
inline constexpr char kSettingsFileName[] = "WENDARO.INI";
// The archive location when none is set: \ARCHIVE on the boot drive.
inline constexpr char kDefaultArchiveDirectory[] = "\\ARCHIVE";
std::string DefaultArchiveLocation();  // "C:\ARCHIVE" on a machine booted from C:
// A settings profile path with its zero byte fits this buffer.
inline constexpr ULONG kSettingsPathSize = 260;
// On-line workplace names (keys of "Desktops") as the dialogs hold them.
inline constexpr ULONG kWorkplaceNameSize = 40;

// --- Location and lifetime ----------------------------------------------------------
// Copies at most bufferSize bytes of the path (cut short, it still ends in a
// zero byte) and returns the path's length with its zero byte. bufferSize 0
// only asks for the length.
ULONG LocateSettingsProfile(ULONG bufferSize, char* buffer);
// Writes "Wendaro" / INIFile of the running user profile; empty writes nothing.
void RememberSettingsProfile(std::string_view path);
// Remembers directory + "\" when missing + WENDARO.INI. An empty directory
// does nothing (0); a path that does not fit kSettingsPathSize is refused
// (ERROR_FILENAME_EXCED_RANGE) rather than remembered cut short.
APIRET SetSettingsDirectory(std::string_view directory);
// A failure to open is not reported; the profile then counts as not open.
// A located path that does not fit kSettingsPathSize is not opened, rather
// than opened cut short. A damaged file (one that does not read as a
// profile) is kept under the next free name of WENDARO.BAD, WENDARO.BA1 ...
// WENDARO.B99 in its directory and a fresh profile is opened in its place;
// DamagedSettingsProfileKeptAs then names where it went, for the program
// to say so.
void OpenSettingsProfile(HAB hab);
std::optional<std::string> DamagedSettingsProfileKeptAs();
void CloseSettingsProfile();
BOOL SettingsProfileIsOpen();
HINI SettingsProfileHandle();  // 0 while not open

// --- Values of application "Wendaro" ---------------------------------------------------
// String readers return the stored size with its zero byte (0 when missing)
// and copy at most bufferSize bytes when a buffer is given.
// ImageBackupPath: missing, it reads as the default location (\ARCHIVE on
// the boot drive), which is written back.
void WriteArchiveLocation(std::string_view path);  // empty writes nothing
ULONG ReadArchiveLocation(ULONG bufferSize, char* buffer);
// LogFileSpec: none deletes the key, an empty text writes nothing.
void WriteLogFileSpec(std::optional<std::string_view> path);
ULONG ReadLogFileSpec(ULONG bufferSize, char* buffer);
// Lists: an empty block deletes the key. Readers return the entry's size and
// read it only when a block is given (at most block.size() bytes).
void WriteImageBackupFiles(std::span<const char> block);
ULONG ReadImageBackupFiles(std::span<char> block = {});
void WriteCopyUserApplications(std::span<const char> block);
ULONG ReadCopyUserApplications(std::span<char> block = {});
void WriteCopySystemApplications(std::span<const char> block);
ULONG ReadCopySystemApplications(std::span<char> block = {});
// ULONG values: 4-byte binary entries; missing (or empty) they read as the
// default given with each.
void WriteUpdateConfigSys(ULONG value);
ULONG ReadUpdateConfigSys();  // 1
void WriteReUseDefaultNames(ULONG value);
ULONG ReadReUseDefaultNames();  // 1
void WriteCleanupAfterRestore(ULONG value);
ULONG ReadCleanupAfterRestore();  // 0
void WriteRunPortabilityProcedure(ULONG value);
ULONG ReadRunPortabilityProcedure();  // 1
void WriteMaxGenerations(ULONG value);
ULONG ReadMaxGenerations();  // 9
void WriteMaxWorkplaces(ULONG value);
ULONG ReadMaxWorkplaces();  // 36, as stored (the record caps it)

// --- On-line workplaces (application "Desktops") ---------------------------------------
// One key per workplace, its name; the value: user profile, system profile,
// desktop directory, each zero-terminated, and two more zero bytes.
struct OnlineWorkplace {
  std::string userProfile;
  std::string systemProfile;
  std::string desktopDirectory;
};
// What ReadOnlineWorkplace hands to the command line: the workplace to act on.
struct PendingWorkplace {
  std::optional<std::string> userProfile;
  std::optional<std::string> systemProfile;
  std::optional<std::string> desktopDirectory;
};
// The names of the entries, in profile order.
std::vector<std::string> OnlineWorkplaceNames();
// Writes (replaces) the entry `name`. TRUE when written.
BOOL WriteOnlineWorkplace(std::string_view name, const OnlineWorkplace& paths);
// Writes the record's workplace; with no name, the name is the desktop
// directory's last component without its extension (D:\WORK\DESK.OLD: DESK).
// FALSE, writing nothing, when the record lacks one of the three paths.
BOOL WriteOnlineWorkplace(const WorkplaceSettings& settings, std::optional<std::string_view> name);
// Sets all three pending paths from the entry; a missing entry sets nothing
// (FALSE).
BOOL ReadOnlineWorkplace(std::string_view name, PendingWorkplace& pending);
std::optional<OnlineWorkplace> QueryOnlineWorkplace(std::string_view name);
// Deletes every entry one of whose paths is not found (2 or 3); other errors,
// such as a drive that is not ready, keep it. Returns the number deleted.
ULONG PruneOnlineWorkplaces();
// The first entry (in profile order) with the same user and system profile,
// case ignored: 0 none, 1 its desktop directory is the same too, 2 it
// differs. On a match the name is copied into `name`, cut to fit with its
// zero byte (the callers give kWorkplaceNameSize).
ULONG FindOnlineWorkplace(std::string_view userProfile, std::string_view systemProfile,
                          std::string_view desktopDirectory, std::span<char> name);
// The same with the entry's whole name, for callers that go on to change
// the entry (a name cut to the buffer would name another entry or none).
ULONG FindOnlineWorkplace(std::string_view userProfile, std::string_view systemProfile,
                          std::string_view desktopDirectory, std::string& name);
void DeleteOnlineWorkplace(std::string_view name);

}  // namespace wddesk
