// Running object records against the Workplace Shell of the running
// profiles: from the command line (a file read in run mode, each record
// carried out as soon as its ACTION line is read) and from the editor (its
// list, in order). Every result is one line of the action log.
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "object_make_file.h"
#include "object_record.h"
#include "run_session.h"

namespace wdobjed {

// Carries out one record (U, R, F create; D deletes the object named by the
// location; E applies the setup string to it; the letter in either case)
// and appends its result line. A class that is not registered is reported
// (514) and the create tried all the same.
void RunObjectRecord(const RunSession& session, const WorkingRecord& record);

// The command-line run: 0, or 1 when the file cannot be opened (nothing
// done). The reader's banner 431 comes first, 432 after the last record.
APIRET RunObjectMakeFile(const RunSession& session, std::string_view path);

// The dialogs of the editor's run, supplied by the window layer.
class RunWindows {
 public:
  enum class HomeAnswer { Ok, Ignore, Cancel };
  virtual ~RunWindows() = default;
  // The Home Location dialog (10003), filled with `home`. Ok comes only
  // with a non-empty entry of at most 255 characters, left in `home`.
  virtual HomeAnswer AskHomeLocation(std::string& home) = 0;
  // The Action Log window (10001), loaded when none exists; lines of
  // earlier runs stay in it.
  virtual ActionLogView& ShowActionLog() = 0;
};

// The editor's "~Run" over its list (the caller has stored the current
// page into its record). `currentFile` names the list in banner 431.
// False when the user cancelled the Home Location dialog: nothing ran.
bool RunRecordList(RunSession& session, const RecordList& list, std::string_view currentFile, RunWindows& windows);

}  // namespace wdobjed
