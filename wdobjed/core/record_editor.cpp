#include "record_editor.h"

#include <cctype>

#include "dos/dos.h"
#include "messages.h"
#include "object_make_file.h"
#include "resource_file.h"

namespace wdobjed {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "X:\DIR\NAME" for a name in the current directory.
std::string InCurrentDirectory(std::string_view name) {
  ULONG drive = 0, map = 0;
  DosQueryCurrentDisk(&drive, &map);
  char directory[CCHMAXPATH] = {};
  ULONG length = sizeof directory;
  DosQueryCurrentDir(0, directory, &length);
  std::string path = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + directory;
  if (path.back() != '\\') path.push_back('\\');
  return path + std::string(name);
}

std::string OrNull(const std::string& text) { return text.empty() ? "(null)" : text; }

}  // namespace

RecordEditor::RecordEditor() { NewList(); }

void RecordEditor::NewList() {
  list_ = RecordList{};
  list_.Append(ObjectRecord{});
  currentFile_.clear();
}

void RecordEditor::AddAfter() {
  list_.records.insert(list_.records.begin() + static_cast<std::ptrdiff_t>(list_.current) + 1, ListedRecord{});
  ++list_.current;
  list_.changed = true;
}

void RecordEditor::InsertBefore() {
  list_.records.insert(list_.records.begin() + static_cast<std::ptrdiff_t>(list_.current), ListedRecord{});
  list_.changed = true;
}

void RecordEditor::Cut() {
  Copy();
  if (list_.records.size() == 1) return;
  list_.records.erase(list_.records.begin() + static_cast<std::ptrdiff_t>(list_.current));
  if (list_.current > 0) --list_.current;
  list_.changed = true;
}

void RecordEditor::Copy() { clipboard_ = Current(); }

void RecordEditor::Paste() {
  if (!clipboard_) return;
  ListedRecord& entry = list_.records[list_.current];
  entry.undo = entry.record;
  entry.record = *clipboard_;
  list_.changed = true;
}

void RecordEditor::Undo() {
  ListedRecord& entry = list_.records[list_.current];
  entry.record = entry.undo;
}

void RecordEditor::PageUp() {
  if (CanPageUp()) --list_.current;
}

void RecordEditor::PageDown() {
  if (CanPageDown()) ++list_.current;
}

void RecordEditor::Select(size_t index) {
  if (index < list_.records.size()) list_.current = index;
}

std::string RecordEditor::PageText() const {
  return "Page " + std::to_string(list_.current + 1) + " of " + std::to_string(list_.records.size()) + " ";
}

APIRET RecordEditor::Open(std::string_view path, FileType type, const RunSession& session) {
  RecordList read;
  const APIRET rc = type == FileType::ObjectMakeFile ? ReadObjectMakeFile(path, session, read)
                                                      : ReadResourceFile(path, session, read);
  if (rc != NO_ERROR) return rc;
  list_ = std::move(read);
  list_.changed = false;
  fileType_ = type;
  currentFile_ = std::string(path.substr(0, kMaxPathLength));
  if (EqualsIgnoringCase(currentFile_, SystemResourceFilePath())) currentFile_ = InCurrentDirectory(kNewDesktopFileName);
  return NO_ERROR;
}

APIRET RecordEditor::Save() {
  switch (fileType_) {
    case FileType::ObjectMakeFile: return WriteObjectMakeFile(currentFile_, list_);
    case FileType::ResourceFile: return WriteResourceFile(currentFile_, list_);
    case FileType::DesktopResourceFile: return WriteDesktopResourceFile(currentFile_, list_);
  }
  return ERROR_INVALID_PARAMETER;
}

APIRET RecordEditor::SaveAs(std::string_view path, FileType type) {
  currentFile_ = std::string(path.substr(0, kMaxPathLength));
  fileType_ = type;
  return Save();
}

std::string EditorWindowTitle(std::string_view taskTitle, std::string_view currentFile) {
  std::string title = std::string(taskTitle.substr(0, kMaxTitleTextLength)) + " - ";
  title += currentFile.empty() ? std::string(LoadString(kUntitledString)) : std::string(currentFile);
  return title.size() > kMaxTitleTextLength ? title.substr(title.size() - kMaxTitleTextLength) : title;
}

std::string SelectorItemText(const ObjectRecord& record) {
  const char action = static_cast<char>(std::toupper(static_cast<unsigned char>(record.action)));
  const char* word = action == 'F' ? "Create" : action == 'R' ? "Replace" : action == 'U' ? "Update" : nullptr;
  if (word)
    return std::string(word) + " " + OrNull(record.title) + " (" + OrNull(record.className) +
           ") ID=" + OrNull(record.objectId);
  if (action == 'E') return "Modify " + OrNull(record.objectId);
  if (action == 'D') return "Delete " + OrNull(record.objectId);
  return "UNKNOWN";
}

}  // namespace wdobjed
