// The editor's document: its record list with the current entry, the
// clipboard, the current file and its type, and the record commands of
// the page (New, Insert, Cut, Copy, Paste, Undo, paging). The window shows
// it and stores its page into Current() before each command that leaves
// the page; nothing here touches a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "object_record.h"
#include "run_session.h"

namespace wdobjed {

enum class FileType { ObjectMakeFile = 0, ResourceFile = 1, DesktopResourceFile = 2 };

inline constexpr size_t kMaxTitleTextLength = 59;

class RecordEditor {
 public:
  RecordEditor();

  const RecordList& List() const { return list_; }
  ObjectRecord& Current() { return list_.records[list_.current].record; }
  const ObjectRecord& Current() const { return list_.records[list_.current].record; }
  size_t CurrentIndex() const { return list_.current; }
  size_t Count() const { return list_.records.size(); }
  bool Changed() const { return list_.changed; }
  void MarkChanged() { list_.changed = true; }
  bool HasClipboard() const { return clipboard_.has_value(); }
  const std::string& CurrentFile() const { return currentFile_; }
  FileType CurrentFileType() const { return fileType_; }

  // "~New": one new empty entry, no current file, not changed.
  void NewList();
  // The page's record buttons.
  void AddAfter();
  void InsertBefore();
  void Cut();
  void Copy();
  void Paste();
  void Undo();
  // Paging.
  bool CanPageUp() const { return list_.current > 0; }
  bool CanPageDown() const { return list_.current + 1 < list_.records.size(); }
  void PageUp();
  void PageDown();
  void Top() { list_.current = 0; }
  void Bottom() { list_.current = list_.records.size() - 1; }
  void Select(size_t index);
  // "Page %d of %d " for the current entry.
  std::string PageText() const;

  // Reads the file as the type says and makes it the current file; the
  // system's \OS2\INI.RC is renamed NEWDESK.RC in the current directory so
  // a save never overwrites it. 1 when the file cannot be opened (nothing
  // changes).
  APIRET Open(std::string_view path, FileType type, const RunSession& session);
  // Writes the current file with the writer of its type. 0 or the error.
  APIRET Save();
  // Makes `path` the current file of `type` and saves.
  APIRET SaveAs(std::string_view path, FileType type);

 private:
  RecordList list_;
  std::optional<ObjectRecord> clipboard_;
  std::string currentFile_;
  FileType fileType_ = FileType::ObjectMakeFile;
};

// The main window's title: the task's title, " - ", the current file or
// "Untitled"; only the last 59 characters of a longer whole.
std::string EditorWindowTitle(std::string_view taskTitle, std::string_view currentFile);

// The List Selector's text for an entry; "(null)" for an absent field.
std::string SelectorItemText(const ObjectRecord& record);

}  // namespace wdobjed
