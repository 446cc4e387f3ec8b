/*
 * Looks up user texts by number in one constant table, and hands them out as a view, as a copy in
 * a caller's buffer or as a printf-formatted string. Both other forms go through WddeskString, a
 * binary search, so the table has to stay in ascending id order; a compile-time check holds it to
 * that. The table is constant and the functions keep no state between calls, so no setup or order
 * of calls is needed. An unknown id comes back as an empty optional, or as a count of 0 from the
 * buffer form.
 */
#include "strings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace wddesk {

namespace {

// One row of the table. Both members are plain constants, so the whole table can be built and
// checked at compile time.
struct StringEntry {
  // The search key; rows are found by this value, not by their position, so gaps between ids cost
  // nothing.
  ULONG id;
  // Points to a zero-terminated literal that lives as long as the program. Where it holds %s or
  // %d, the arguments passed for formatting must match those fields in number, order and type.
  const char* text;
};

// Sorted by id.
constexpr StringEntry kStringTable[] = {
    {kStrProductName, "Wendaro"},
    {kStrProductTitle, "Wendaro"},
    {kStrVersion, "Version"},
    {kStrRestartingShell, "Restarting the Workplace Shell"},
    {kStrOldUserProfile, "Old User Profile is %s"},
    {kStrOldSystemProfile, "Old System Profile is %s"},
    {kStrNewUserProfile, "New User Profile is %s"},
    {kStrNewSystemProfile, "New System Profile is %s"},
    {kStrCompletedReset, "Completed Workplace Reset"},
    {kStrAddBackupFileButton, "Add Backup File"},
    {kStrAddBackupFileTitle, "Add Backup File"},
    {kStrConfirmRemoveBackupFile, "You are about to remove\n\r%s\n\rfrom the backup set. Are you sure? "},
    {kStrRemoveBackupFileTitle, "Remove Backup File"},
    {kStrInvalidFileSpecification, "Invalid File Specification\n\r%s"},
    {kStrInitiatedBackup, "Initiated Workplace Image Backup"},
    {kStrCompletedBackup, "Completed Workplace Image Backup"},
    {kStrBackupFile, "Backup file %s"},
    {kStrBackupDir, "Backup dir %s"},
    {kStrDiskFull, "Disk Full Error Occurred"},
    {kStrCleaningUp, "Cleaning up backup directory..."},
    {kStrProgramError, "Program Error %d occurred"},
    {kStrArchiveNotFound, "Backup directory %s not found. Do you want to create it?"},
    {kStrStatusBackup, "Backs up the current workplace image to the archive"},
    {kStrStatusRestore, "Restores the selected archive set to the workplace"},
    {kStrStatusDeleteButton, "Removes the selected archive set or on-line workplace"},
    {kStrStatusAdditionalFiles, "Lets you select additional backup files."},
    {kStrStatusArchiveLocation, "Lets you select the archive location"},
    {kStrStatusGeneralHelp, "Displays on-line help"},
    {kStrStatusProductInformation, "Displays product information"},
    {kStrStatusArchiveList, "List of workplace archive sets"},
    {kStrStatusHelpIndex, "Displays the help index"},
    {kStrStatusKeysHelp, "Displays a list of short-cut keys"},
    {kStrStatusUsingHelp, "Tells you how to use the on-line help"},
    {kStrSelectArchiveLocation, "Select the Archive location"},
    {kStrArchiveEntry, "Created %s"},
    {kStrConfirmDeleteArchive, "Preparing to delete archive \n\r%s\n\rAre you sure ?"},
    {kStrConfirmRestore, "Preparing to restore workplace image \r%s\n\rAre you sure ?"},
    {kStrCleanupCompleted, "Cleanup completed"},
    {kStrStartedRestore, "Started Workplace Image Restore"},
    {kStrRestoring, "Restoring %s"},
    {kStrCompletedRestore, "Completed Workplace Image Restore"},
    {kStrErrorOnLine, "Error %d occurred on line %d"},
    {kStrUpdating, "Updating %s"},
    {kStrRemovingImage, "Removing Workplace Image..."},
    {kStrImageRemoved, "Workplace Image removed"},
    {kStrConfirmUpdateConfigSys,
     "Update your CONFIG.SYS to use the current image on the next system restart.\n\r"
     "Do you want to update your CONFIG.SYS file?"},
    {kStrDeleting, "Deleting %s"},
    {kStrHelpNotAvailable, "Help not available"},
    {kStrHelpLibrary, "WDDESK.HLP"},
    {kStrHelpTitle, "Wendaro Help"},
    {kStrHelpPanelFailed, "Failed to display help panel."},
    {kStrReadingResponseFile, "Reading Response file"},
    {kStrResponseFileProcessed, "Response file processed"},
    {kStrWritingResponseFile, "Writing Response File"},
    {kStrResponseFileWritten, "Response file written"},
    {kStrStatusLogFile, "Lets you select a log file"},
    {kStrStatusPreferences, "Sets backup and restore preferences"},
    {kStrResponseFileTitle, "Response file name"},
    {kStrReadFileButton, "Read File"},
    {kStrWriteFileButton, "Write File"},
    {kStrLogFileTitle, "Log file name"},
    {kStrStatusUpdateConfiguration, "Update CONFIG.SYS after last restore"},
    {kStrStatusHelpContents, "Displays on-line help table of contents"},
    {kStrStatusReadResponseFile, "Reads parameters from a file"},
    {kStrStatusSaveResponseFile, "Saves parameters in a file for later use"},
    {kStrStatusReset, "Restarts the workplace or switches to another desktop"},
    {kStrCannotReset, "Cannot reset workplace!!!. Either user profile or system profile not specified."},
    {kStrConfirmDeleteDesktop, "Preparing to delete Desktop \n\r%s\n\rAre you sure ?"},
    {kStrConfirmBackup, "Backing up workplace image to\n\r%s\n\rAre you sure?"},
    {kStrStatusOnlineList, "List of on-line workplaces"},
    {kStrGenerationsExceeded, "Maximum number of generations exceeded."},
    {kStrNothingToRestore, "Nothing in archive to restore!"},
    {kStrStatusDeleteWorkplace, "Deletes the selected on-line workplace"},
    {kStrStatusRemoveArchive, "Deletes the selected archive set"},
    {kStrInUseByActiveWorkplace, "%s in use by the active workplace"},
    {kStrErrorOpeningDataFile, "Error %d opening data file %s. Trying next"},
    {kStrFileNotUsed, "File %s not used"},
    {kStrDataFileAllocated, "Data file  %s allocated"},
    {kStrStatusDisableLog, "Disables log file"},
    {kStrStatusDiscover, "Searches for unlisted on-line workplaces"},
    {kStrStatusSwitchIcon, "Creates an icon that lets you switch to the selected workplace"},
    {kStrNewDesktopDescription, "Creates a new desktop from INI.RC and INISYS.RC"},
    {kStrCheckingProfiles, "Checking profiles %s and %s"},
    {kStrFoundWorkplace, "Found workplace %s"},
    {kStrInsertingWorkplace, "Inserting workplace %s into on-line list"},
    {kStrUpdatingOnlineList, "Updating on-line workplace list"},
    {kStrBeginningDiscovery, "Beginning workplace discovery"},
    {kStrCompletedDiscovery, "Completed Workplace discovery"},
    {kStrNotEnoughMemory, "Not enough memory to complete this procedure"},
    {kStrCheckingDefaultWorkplace, "Checking for default workplace"},
    {kStrConfirmDiscovery, "Preparing to search for unlisted workplaces. Do you want to proceed?"},
    {kStrStatusRename, "Lets you change an on-line workplace name"},
    {kStrSelectOnlineWorkplace, "Select a workplace from the on-line list before invoking this function."},
    {kStrConfirmSwitchIcon,
     "Your are creating an icon that will let you switch to the selected workplace. "
     "Do you want to proceed?"},
    {kStrObjectCreationFailed, "Object creation failed"},
    {kStrSelectArchiveSet, "Select an archive set from the archive list before invoking this function"},
    {kStrCopyingUserApplications, "Copying User Applications"},
    {kStrCopyingSystemApplications, "Copying System Applications"},
    {kStrUpdatingObjectHandles, "Updating Object Handles"},
    {kStrRestartingWorkplaceShell, "Restarting the workplace shell"},
    {kStrUpdatingSystemHandles, "Updating System Handles"},
    {kStrShellNotAvailable, "Workplace Shell Not Available"},
    {kStrDesktopDirectoryIs, "Desktop directory is %s"},
    {kStrCreatingNewDesktop, "Creating New Desktop"},
    {kStrDesktopCreationComplete, "Desktop Creation Complete"},
    {kStrUserResourceNotFound, "User Resource file not found"},
    {kStrInvalidUserProfile, "Invalid User Profile"},
    {kStrCheckingUserProfile, "Checking for Valid User Profile"},
    {kStrMovingDeviceDrivers, "Moving PM_DEVICE_DRIVERS to New User Profile"},
    {kStrMovingDisplayDrivers, "Moving PM_DISPLAYDRIVERS to New User Profile"},
    {kStrMovingClassInfo, "Moving Workplace Class Info to User and System Profiles"},
    {kStrResetFailed, "Workplace Reset failed (error %s)"},
    {kStrProfileNotUsable, "Profile %s cannot be used (error %s)"},
    {kStrSetRefused, "Archive set not restored (error %s) at: %s"},
};

// A row put in out of order stops the build here, instead of making the binary search miss ids at
// run time. The comparison is strict, so two neighbouring rows with the same id would pass, and
// the lookup would then find the first of them.
static_assert(std::is_sorted(std::begin(kStringTable), std::end(kStringTable),
                             [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }));

}  // namespace

// The returned view refers to the table's own literal, so it stays valid for the whole run and the
// caller has nothing to free.
std::optional<std::string_view> WddeskString(ULONG id) {
  // Finds the first row whose id is not below the wanted one, which need not be a match: 141 lands
  // on the row of 142, and 277 runs past the last row, 276.
  auto found = std::lower_bound(std::begin(kStringTable), std::end(kStringTable), id,
                                [](const StringEntry& entry, ULONG wanted) { return entry.id < wanted; });
  // The end test has to come first, since there is no row to read at the end position. The second
  // test turns down a neighbour found for an id in a gap, such as 142 for 141.
  if (found == std::end(kStringTable) || found->id != id) return std::nullopt;
  return std::string_view(found->text);
}

LONG LoadWddeskString(HAB, ULONG id, LONG bufferSize, char* buffer) {
  // Has to precede the first write to the buffer. It also keeps bufferSize - 1 from going
  // negative, which the cast to size_t below would turn into a huge count.
  if (bufferSize <= 0 || !buffer) return 0;
  // Done before the lookup, so that the return for an unknown id leaves a terminated empty text
  // and not the buffer's old contents.
  buffer[0] = '\0';
  std::optional<std::string_view> text = WddeskString(id);
  if (!text) return 0;
  // One byte is kept back for the zero. "Version" has 7 characters: a buffer of 5 takes min(7, 4)
  // = 4, giving "Vers" and a result of 4, while a buffer of 1 takes none and gives 0.
  const size_t copied = std::min(text->size(), static_cast<size_t>(bufferSize - 1));
  std::memcpy(buffer, text->data(), copied);
  buffer[copied] = '\0';
  return static_cast<LONG>(copied);
}

// Formats in two passes, the first to measure and the second to write, so no length limit is
// imposed on the result. The argument list is used up by the call: the caller may only end it
// afterwards, not read from it again.
std::optional<std::string> VFormatWddeskString(ULONG id, va_list args) {
  std::optional<std::string_view> format = WddeskString(id);
  // Leaves before the list is copied, so there is no copy to end on this path.
  if (!format) return std::nullopt;
  // Table texts are zero-terminated literals, so data() is a C string.
  va_list again;
  // The measuring pass consumes args, so the copy for the writing pass has to be taken before it.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format->data(), args);
  std::string out;
  // A length of 0 or a negative error result skips the writing and returns an empty string, which
  // is still distinct from the empty optional of an unknown id.
  if (length > 0) {
    out.resize(static_cast<size_t>(length));
    // The size passed includes the terminator, 28 for a text of 27; with 27 the last character
    // would be cut. The extra zero falls on the string's own terminator.
    std::vsnprintf(out.data(), out.size() + 1, format->data(), again);
  }
  // Stands outside the condition because the copy must be ended whether or not it was read.
  va_end(again);
  return out;
}

std::optional<std::string> FormatWddeskString(ULONG id, ...) {
  va_list args;
  va_start(args, id);
  // The result is held in a variable so that the list can be ended in the function that started
  // it, before returning. That happens for an unknown id too.
  std::optional<std::string> out = VFormatWddeskString(id, args);
  va_end(args);
  return out;
}

}  // namespace wddesk
