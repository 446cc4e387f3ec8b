// Object make files: the grammar every reader accepts (both writers' files
// are read), the reader in its two modes, and WDOBJED's writer.
//
// Lines (record_lines.h) are comments when they begin with ";" (skipped,
// even inside a setup continuation), keyword lines (CLASS, TITLE, LOCATION,
// SETUP, ACTION, any case, after leading spaces; a longer word counts as its
// keyword), comments ending a continuation ("*", "REM", "//", "/*"), or
// other lines. A value runs from after the keyword's delimiters (blank, "=",
// ":", tab, double quote, ",") to the next double quote or the line's end.
// SETUP values and the other lines after them accumulate in the setup string
// while it stays below 2047 characters; ACTION completes a record.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "object_record.h"
#include "run_session.h"

namespace wdobjed {

// A record as the run-mode reader completes it: the setup string as read.
struct WorkingRecord {
  char action = '\0';
  std::string className;
  std::string title;
  std::string location;
  std::string setup;
};

using RecordRunner = std::function<void(const WorkingRecord& record)>;

// Edit mode: replaces the list with the file's records (with undo copies;
// a file without ACTION lines gives one record of its class, title and
// location). 0, or 1 when the file cannot be opened (list unchanged).
APIRET ReadObjectMakeFile(std::string_view path, const RunSession& session, RecordList& list);
// Run mode: hands each completed record to `run` before reading on; the
// home location replaces a "<HOME>" location and "<HOME>" in the setup.
APIRET ReadObjectMakeFile(std::string_view path, const RunSession& session, const RecordRunner& run);

// The readers on text already in memory (for tests and fuzzing).
void ParseObjectMakeFile(std::string_view text, const RunSession& session, RecordList& list);
void ParseObjectMakeFile(std::string_view text, const RunSession& session, const RecordRunner& run);

// WDOBJED's layout: lower-case keywords padded to 9 columns, CR LF, an
// empty line after each record, one NUL byte at the end.
std::string ObjectMakeFileText(const RecordList& list);
// Replaces the file's whole contents with that text and clears the
// changed flag. 0 or the write's error.
APIRET WriteObjectMakeFile(std::string_view path, RecordList& list);

}  // namespace wdobjed
