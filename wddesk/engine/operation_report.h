// How the slot, switch, on-line workplace and response file operations
// report: each step is a string of WDDESK's string table, formatted with its
// arguments ("%s" and "%d" taken in order) and handed on as one progress
// line. Kept in one place so these operations have a single way out to the
// progress window and the log.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "pm/pmbase.h"

namespace wddesk {

// The string table entries these operations report.
enum ReportText : ULONG {
  kTextRestartingShell = 140,     // "Restarting the Workplace Shell"
  kTextOldUserProfile = 142,      // "Old User Profile is %s"
  kTextOldSystemProfile = 143,    // "Old System Profile is %s"
  kTextNewUserProfile = 144,      // "New User Profile is %s"
  kTextNewSystemProfile = 145,    // "New System Profile is %s"
  kTextResetCompleted = 146,      // "Completed Workplace Reset"
  kTextInvalidFileSpec = 154,     // "Invalid File Specification\n\r%s"
  kTextErrorOnLine = 195,         // "Error %d occurred on line %d"
  kTextUpdating = 196,            // "Updating %s"
  kTextRemovingImage = 197,       // "Removing Workplace Image..."
  kTextImageRemoved = 198,        // "Workplace Image removed"
  kTextDeleting = 200,            // "Deleting %s"
  kTextReadingResponse = 207,     // "Reading Response file"
  kTextResponseProcessed = 208,   // "Response file processed"
  kTextWritingResponse = 209,     // "Writing Response File"
  kTextResponseWritten = 210,     // "Response file written"
  kTextInUse = 233,               // "%s in use by the active workplace"
  kTextCheckingProfiles = 242,    // "Checking profiles %s and %s"
  kTextFoundWorkplace = 243,      // "Found workplace %s"
  kTextInsertingWorkplace = 244,  // "Inserting workplace %s into on-line list"
  kTextUpdatingList = 245,        // "Updating on-line workplace list"
  kTextDiscoveryBegins = 246,     // "Beginning workplace discovery"
  kTextDiscoveryCompleted = 247,  // "Completed Workplace discovery"
  kTextCheckingDefault = 249,     // "Checking for default workplace"
  kTextRestartingShellNow = 260,  // "Restarting the workplace shell"
  kTextShellNotAvailable = 262,   // "Workplace Shell Not Available"
  kTextInvalidUserProfile = 269,  // "Invalid User Profile"
  kTextCheckingUserProfile = 270, // "Checking for Valid User Profile"
};

// Reports the text, "%s" and "%d" replaced by the arguments in order.
void Report(HAB hab, ReportText text, std::initializer_list<std::string_view> arguments = {});
// "Error %d occurred on line %d" with an error code and a place number.
void ReportError(HAB hab, APIRET code, ULONG place);

// The process-wide stop request of the progress window, polled by
// discovery between candidates.
BOOL StopRequested();

// Tests watch the reported lines through this; none restores the default.
void SetReportObserver(std::function<void(std::string_view line)> observer);

}  // namespace wddesk
