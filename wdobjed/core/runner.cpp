/*
 * Carries out object records through the Workplace Shell calls and reports each outcome as a line
 * of the action log. Records arrive either straight from the file reader through a callback or
 * from the editor's list, where PrepareListedRecord first cuts the fields to size and settles the
 * home token. Both ways meet in RunObjectRecord, which picks create, delete or update by the
 * action letter. A failed record is logged and the run goes on with the next. The session ties the
 * parts together: it holds the home location and the log targets that AppendActionLog writes to.
 */
#include "runner.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "common/shared_log.h"
#include "dos/dos.h"
#include "messages.h"
#include "wps/winobject_api.h"

namespace wdobjed {

void AppendActionLog(const RunSession& session, std::string_view text) {
  if (session.actionLog) session.actionLog->AppendItem(text);
  WriteFileBanner(session, text);
}

void WriteFileBanner(const RunSession& session, std::string_view text) {
  if (session.LogFileActive()) common::WriteLogBanner(session.logFile, text);
}

namespace {

// The registered classes are listed, and compared with the class name as
// it stands (case matters).
bool ClassIsRegistered(const std::string& className) {
  // The first call, without a buffer, only asks for the size; the second fills the buffer. The
  // entries and their names are read in place, so the buffer has to live until the loop ends. A
  // failure of either call counts as not registered.
  ULONG size = 0;
  if (!WinEnumObjectClasses(nullptr, &size) || size == 0) return false;
  std::vector<std::byte> buffer(size);
  auto* classes = reinterpret_cast<POBJCLASS>(buffer.data());
  if (!WinEnumObjectClasses(classes, &size)) return false;
  for (const OBJCLASS* entry = classes; entry; entry = entry->pNext)
    if (entry->pszClassName && className == entry->pszClassName) return true;
  return false;
}

// Expects an upper-case letter. 'U' has no case of its own and falls to the default.
ULONG CreateFlags(char action) {
  switch (action) {
    case 'F': return CO_FAILIFEXISTS;
    case 'R': return CO_REPLACEIFEXISTS;
    default: return CO_UPDATEIFEXISTS;
  }
}

void CreateObject(const RunSession& session, const WorkingRecord& record, char action) {
  if (!ClassIsRegistered(record.className))
    AppendActionLog(session, FormatMessage(kClassNotRegistered, record.className.c_str()));
  const HOBJECT object = WinCreateObject(record.className.c_str(), record.title.c_str(), record.setup.c_str(),
                                         record.location.c_str(), CreateFlags(action));
  // A null handle means the create failed. Creates are reported by title; the delete and update
  // functions below report by location.
  AppendActionLog(session, FormatMessage(object ? kCreatedObject : kCreateFailed, record.title.c_str()));
}

void DeleteObject(const RunSession& session, const WorkingRecord& record) {
  const HOBJECT object = WinQueryObject(record.location.c_str());
  if (!object) return AppendActionLog(session, FormatMessage(kObjectNotFound, record.location.c_str()));
  const bool deleted = WinDestroyObject(object);
  AppendActionLog(session, FormatMessage(deleted ? kDeletedObject : kDeleteFailed, record.location.c_str()));
}

// Only location and setup matter here; the record's class and title are not used.
void SetObjectData(const RunSession& session, const WorkingRecord& record) {
  const HOBJECT object = WinQueryObject(record.location.c_str());
  if (!object) return AppendActionLog(session, FormatMessage(kObjectNotFound, record.location.c_str()));
  if (!WinSetObjectData(object, record.setup.c_str()))
    return AppendActionLog(session, FormatMessage(kUpdateFailed, record.location.c_str()));
  AppendActionLog(session, FormatMessage(kUpdatedObject, record.location.c_str(), record.setup.c_str()));
}

// The working record of one listed record: fixed-size fields, the home
// location for the home token; false when the record is to be skipped.
bool PrepareListedRecord(const RunSession& session, const ObjectRecord& listed, WorkingRecord& working) {
  working = WorkingRecord{};
  working.action = listed.action;
  working.className = listed.className.substr(0, kMaxClassLength);
  working.title = listed.title.substr(0, kMaxTitleLength);
  working.location = listed.location.substr(0, kMaxLocationLength);
  // A home location in the session always wins: "<HOME>" becomes "D:\WORK" when that is set.
  // Without one the record is skipped if the user chose to ignore, else the token stays as the
  // location.
  if (IsHomeToken(working.location)) {
    if (!session.homeLocation.empty()) working.location = session.homeLocation.substr(0, kMaxLocationLength);
    else if (session.skipHome) return false;
  }
  working.setup = BuildSetupString(listed);
  return true;
}

// False when the user cancelled.
bool SettleHomeLocation(RunSession& session, RunWindows& windows) {
  // The dialog works on a copy, so Cancel leaves the session as it was.
  std::string home = session.homeLocation;
  switch (windows.AskHomeLocation(home)) {
    case RunWindows::HomeAnswer::Ok:
      session.homeLocation = home.substr(0, kMaxHomeEntryLength);
      session.skipHome = false;
      return true;
    case RunWindows::HomeAnswer::Ignore:
      // Only the flag changes; it makes PrepareListedRecord skip home records just where
      // homeLocation is empty.
      session.skipHome = true;
      return true;
    case RunWindows::HomeAnswer::Cancel:
      return false;
  }
  return false;
}

}  // namespace

void RunObjectRecord(const RunSession& session, const WorkingRecord& record) {
  // The upper-case letter serves the choice alone; an invalid action is reported with the letter
  // as it was read.
  const char action = static_cast<char>(std::toupper(static_cast<unsigned char>(record.action)));
  switch (action) {
    case 'F':
    case 'R':
    case 'U': return CreateObject(session, record, action);
    case 'D': return DeleteObject(session, record);
    case 'E': return SetObjectData(session, record);
    default: AppendActionLog(session, FormatMessage(kInvalidAction, record.action));
  }
}

APIRET RunObjectMakeFile(const RunSession& session, std::string_view path) {
  const APIRET rc =
      ReadObjectMakeFile(path, session, [&](const WorkingRecord& record) { RunObjectRecord(session, record); });
  // The completion line is logged only for a file that could be read.
  if (rc != NO_ERROR) return rc;
  AppendActionLog(session, FormatMessage(kProcessingComplete));
  return NO_ERROR;
}

bool RunRecordList(RunSession& session, const RecordList& list, std::string_view currentFile, RunWindows& windows) {
  // Asked before the log window is shown or any record runs, so that Cancel leaves nothing half
  // done.
  if (list.usesHome && !SettleHomeLocation(session, windows)) return false;
  ActionLogView& log = windows.ShowActionLog();
  // Must be set before the first AppendActionLog, or the lines would miss the window. It stays set
  // after the run.
  session.actionLog = &log;
  log.EnableCommands(false);
  AppendActionLog(session, FormatMessage(kProcessingObjectFile, std::string(currentFile).c_str()));
  for (const ListedRecord& listed : list.records) {
    WorkingRecord working;
    if (PrepareListedRecord(session, listed.record, working)) RunObjectRecord(session, working);
    else AppendActionLog(session, FormatMessage(kObjectSkipped));
    // Gives up the rest of the time slice so that other threads get a turn between records.
    DosSleep(0);
  }
  AppendActionLog(session, FormatMessage(kProcessingComplete));
  log.EnableCommands(true);
  return true;
}

}  // namespace wdobjed
