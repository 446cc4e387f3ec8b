// PM_InstallObject resource files (the scripts MAKEINI builds profiles
// from): read into the record list, written from it, and written as a
// desktop resource file, a copy of the boot drive's \OS2\INI.RC whose
// desktop and object entries give way to the list's records.
//
// Strings follow MAKEINI's escapes: "\\" and "\"" are read as a backslash
// and a double quote and written escaped. Records with action E (the format
// cannot ask for an update of an object's data) or a letter that is none of
// U, R, F, D are not written.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "object_record.h"
#include "run_session.h"

namespace wdobjed {

inline constexpr char kNewDesktopFileName[] = "NEWDESK.RC";
inline constexpr char kSystemResourceFile[] = "\\OS2\\INI.RC";  // on the boot drive

// Replaces the list with the file's object entries, from every block, in
// file order (an empty file gives one empty record). 0, or 1 when the file
// cannot be opened (list unchanged).
APIRET ReadResourceFile(std::string_view path, const RunSession& session, RecordList& list);
void ParseResourceFile(std::string_view text, RecordList& list);

// One object entry's parts: title, class and location (empty when absent)
// and the flat setup string.
struct ResourceEntry {
  std::string title, className, location, setup;
};
ResourceEntry FlattenRecordForResource(const ObjectRecord& record);

std::string ResourceFileText(const RecordList& list);
// From the text of the template (the system's INI.RC).
std::string DesktopResourceFileText(std::string_view templateText, const RecordList& list);

// Replace the file's contents and clear the changed flag; 0 or the error.
APIRET WriteResourceFile(std::string_view path, RecordList& list);
// Nothing is written (and the flag stays) when the template cannot be read.
APIRET WriteDesktopResourceFile(std::string_view path, RecordList& list);
// The boot drive's \OS2\INI.RC.
std::string SystemResourceFilePath();

}  // namespace wdobjed
