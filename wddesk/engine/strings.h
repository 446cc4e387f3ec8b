// WDDESK's string table: every user text of the workplace manager and its
// engine under its resource id, in one place. Texts are kept exactly as the
// program shows them; "\n" and "\r" are the line feed and carriage return
// that message boxes break lines on. Texts with printf fields (%s, %d) are
// formatted by the caller with the arguments each id names.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// Ids the engine formats or reports by name.
enum StringId : ULONG {
  kStrProductName = 128,
  kStrProductTitle = 129,
  kStrVersion = 130,
  kStrRestartingShell = 140,
  kStrOldUserProfile = 142,
  kStrOldSystemProfile = 143,
  kStrNewUserProfile = 144,
  kStrNewSystemProfile = 145,
  kStrCompletedReset = 146,
  kStrAddBackupFileButton = 149,
  kStrAddBackupFileTitle = 150,
  kStrConfirmRemoveBackupFile = 151,
  kStrRemoveBackupFileTitle = 152,
  kStrInvalidFileSpecification = 154,
  kStrInitiatedBackup = 155,
  kStrCompletedBackup = 156,
  kStrBackupFile = 157,
  kStrBackupDir = 158,
  kStrDiskFull = 161,
  kStrCleaningUp = 162,
  kStrProgramError = 163,
  kStrArchiveNotFound = 164,
  kStrStatusBackup = 165,
  kStrStatusRestore = 166,
  kStrStatusDeleteButton = 167,
  kStrStatusAdditionalFiles = 168,
  kStrStatusArchiveLocation = 169,
  kStrStatusGeneralHelp = 170,
  kStrStatusProductInformation = 180,
  kStrStatusArchiveList = 182,
  kStrStatusHelpIndex = 183,
  kStrStatusKeysHelp = 184,
  kStrStatusUsingHelp = 185,
  kStrSelectArchiveLocation = 186,
  kStrArchiveEntry = 187,
  kStrConfirmDeleteArchive = 189,
  kStrConfirmRestore = 190,
  kStrCleanupCompleted = 191,
  kStrStartedRestore = 192,
  kStrRestoring = 193,
  kStrCompletedRestore = 194,
  kStrErrorOnLine = 195,
  kStrUpdating = 196,
  kStrRemovingImage = 197,
  kStrImageRemoved = 198,
  kStrConfirmUpdateConfigSys = 199,
  kStrDeleting = 200,
  kStrHelpNotAvailable = 201,
  kStrHelpLibrary = 202,
  kStrHelpTitle = 203,
  kStrHelpPanelFailed = 204,
  kStrReadingResponseFile = 207,
  kStrResponseFileProcessed = 208,
  kStrWritingResponseFile = 209,
  kStrResponseFileWritten = 210,
  kStrStatusLogFile = 211,
  kStrStatusPreferences = 212,
  kStrResponseFileTitle = 213,
  kStrReadFileButton = 214,
  kStrWriteFileButton = 215,
  kStrLogFileTitle = 216,
  kStrStatusUpdateConfiguration = 217,
  kStrStatusHelpContents = 218,
  kStrStatusReadResponseFile = 221,
  kStrStatusSaveResponseFile = 222,
  kStrStatusReset = 223,
  kStrCannotReset = 224,
  kStrConfirmDeleteDesktop = 226,
  kStrConfirmBackup = 227,
  kStrStatusOnlineList = 228,
  kStrGenerationsExceeded = 229,
  kStrNothingToRestore = 230,
  kStrStatusDeleteWorkplace = 231,
  kStrStatusRemoveArchive = 232,
  kStrInUseByActiveWorkplace = 233,
  kStrErrorOpeningDataFile = 235,
  kStrFileNotUsed = 236,
  kStrDataFileAllocated = 237,
  kStrStatusDisableLog = 238,
  kStrStatusDiscover = 239,
  kStrStatusSwitchIcon = 240,
  kStrNewDesktopDescription = 241,
  kStrCheckingProfiles = 242,
  kStrFoundWorkplace = 243,
  kStrInsertingWorkplace = 244,
  kStrUpdatingOnlineList = 245,
  kStrBeginningDiscovery = 246,
  kStrCompletedDiscovery = 247,
  kStrNotEnoughMemory = 248,
  kStrCheckingDefaultWorkplace = 249,
  kStrConfirmDiscovery = 250,
  kStrStatusRename = 251,
  kStrSelectOnlineWorkplace = 252,
  kStrConfirmSwitchIcon = 253,
  kStrObjectCreationFailed = 254,
  kStrSelectArchiveSet = 256,
  kStrCopyingUserApplications = 257,
  kStrCopyingSystemApplications = 258,
  kStrUpdatingObjectHandles = 259,
  kStrRestartingWorkplaceShell = 260,
  kStrUpdatingSystemHandles = 261,
  kStrShellNotAvailable = 262,
  kStrDesktopDirectoryIs = 263,
  kStrCreatingNewDesktop = 264,
  kStrDesktopCreationComplete = 265,
  kStrUserResourceNotFound = 268,
  kStrInvalidUserProfile = 269,
  kStrCheckingUserProfile = 270,
  kStrMovingDeviceDrivers = 271,
  kStrMovingDisplayDrivers = 272,
  kStrMovingClassInfo = 273,
  kStrResetFailed = 274,
  kStrProfileNotUsable = 275,
  kStrSetRefused = 276,
};

// The text of an id, or none when the table has no such id.
std::optional<std::string_view> WddeskString(ULONG id);

// WinLoadString's shape: copies the text, cut to bufferSize - 1 characters,
// with its zero byte, and returns the number of characters copied; 0 (the
// buffer then holds an empty text when it has room) for an unknown id or a
// buffer of size 0. The anchor block is not needed by this table.
LONG LoadWddeskString(HAB hab, ULONG id, LONG bufferSize, char* buffer);

// The text of `id` formatted with printf arguments (plain C values: pass
// strings as const char*). None for an unknown id.
std::optional<std::string> FormatWddeskString(ULONG id, ...);
std::optional<std::string> VFormatWddeskString(ULONG id, va_list args);

}  // namespace wddesk
