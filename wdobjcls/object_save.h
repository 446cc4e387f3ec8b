// Saving objects into object make files: the Save As flow and the writer
// of one object's record (and, for a folder, those of its whole tree,
// parents first).
//
// Record layout: 11-column upper-case keywords, values in double quotes,
// CR LF line ends; CLASS, TITLE (line breaks as "^"), LOCATION, one SETUP
// line per setting of the full setup string, "ACTION     U" and an empty
// line. Nothing else: no NUL, and an appended file is never cut.
#pragma once

#include <string>

#include "os2_file.h"
#include "wps/wpobject.h"

namespace wdobjcls {

inline constexpr ULONG kSaveWritten = 1;
inline constexpr ULONG kSaveNotWritten = 2;

// The file dialog's initial name: the save directory, a backslash, "*.OMF".
std::string ProposedSaveName(const std::string& saveDirectory);
// 1 when a file was written, 2 when cancelled or the file could not be opened.
ULONG SaveObjectAs(HWND owner, WPObject* manager, WPObject* object);
// The record at the file's current position.
void WriteObjectRecord(Os2File& file, WPObject* manager, WPObject* object);
// The title as the TITLE line holds it: each run of line breaks one "^".
std::string TitleForRecord(std::string title);

}  // namespace wdobjcls
