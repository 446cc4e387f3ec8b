/*
 * Writes an object, and for a folder everything below it, as text records into a file the user
 * picks. SaveObjectAs runs the dialog, opens the file, settles append or overwrite and sets the
 * write position; WriteObjectRecord then writes from there. WriteObjectRecord and
 * WriteFolderContents call each other, so a folder's record comes before those of its children, in
 * content order.
 */
#include "object_save.h"

#include <cstring>

#include "common/text_replace.h"
#include "interaction.h"
#include "manager_calls.h"
#include "manager_strings.h"
#include "setup_builder.h"
#include "wps/wpfolder.h"

namespace wdobjcls {
namespace {

constexpr char kCrLf[] = "\r\n";

void WriteText(Os2File& file, const std::string& text) { file.Write(text.data(), static_cast<ULONG>(text.size())); }

// Keyword field, the value in double quotes, then CR LF in a write of its own.
void WriteQuotedLine(Os2File& file, const char* keywordField, const std::string& value) {
  WriteText(file, std::string(keywordField) + "\"" + value + "\"");
  WriteText(file, kCrLf);
}

// Splits the setup string at each semicolon followed by a newline; the semicolon stays and the
// newline goes. "A=1;\nB=2;\n" is cut at index 3, giving "A=1;" and then "B=2;", each on a SETUP
// line. A semicolon inside a value does not split, and a last piece without the separator is still
// written.
void WriteSetupLines(Os2File& file, WPObject* manager, WPObject* object) {
  std::string setup = ObjectSetupText(object, manager, TRUE);
  std::size_t start = 0;
  while (start < setup.size()) {
    std::size_t end = setup.find(";\n", start);
    std::string setting = end == std::string::npos ? setup.substr(start) : setup.substr(start, end + 1 - start);
    start = end == std::string::npos ? setup.size() : end + 2;
    if (!setting.empty()) WriteQuotedLine(file, "SETUP      ", setting);
  }
}

void WriteFolderContents(Os2File& file, WPObject* manager, WPFolder* folder) {
  // A folder that cannot be populated keeps its own record, already written, but gets none for its
  // contents.
  if (!PopulateWithAll(folder)) return;
  for (WPObject* child = folder->wpQueryContent(nullptr, QC_FIRST); child;
       child = folder->wpQueryContent(child, QC_NEXT))
    WriteObjectRecord(file, manager, child);
}

// Asks 142 about an existing file; Cancel means choose again.
enum class ExistingFile { Append, Overwrite, ChooseAgain };
ExistingFile AskAboutExistingFile() {
  Message question;
  question.id = kStrFileExists;
  question.text = ManagerString(kStrFileExists);
  question.buttons = Buttons::YesNoCancel;
  question.icon = BoxIcon::Question;
  ULONG answer = CurrentInteraction().ShowMessage(question);
  if (answer == kAnswerYes) return ExistingFile::Append;
  if (answer == kAnswerNo) return ExistingFile::Overwrite;
  // Cancel and any other answer land here, so nothing is appended or cut without a clear Yes or
  // No.
  return ExistingFile::ChooseAgain;
}

void ShowCannotOpen() {
  Message error;
  error.id = kStrCannotOpenOutput;
  error.text = ManagerString(kStrCannotOpenOutput, "Cannot open output file.");
  error.icon = BoxIcon::Error;
  CurrentInteraction().ShowMessage(error);
}

}  // namespace

// Each loop runs until nothing is left to replace. "A\r\n\r\nB" becomes "A^^B" and then "A^B";
// carets already in the title are merged the same way.
std::string TitleForRecord(std::string title) {
  while (common::ReplaceText(title, "\r\n", "^")) {}
  while (common::ReplaceText(title, "\r", "^")) {}
  while (common::ReplaceText(title, "\n", "^")) {}
  while (common::ReplaceText(title, "^^", "^")) {}
  return title;
}

// With the pattern "*.OMF", both "C:\SAVE" and "C:\SAVE\" give "C:\SAVE\*.OMF"; an empty directory
// gives the pattern alone. The cut leaves room for a NUL in a CCHMAXPATH buffer.
std::string ProposedSaveName(const std::string& saveDirectory) {
  std::string name = saveDirectory;
  if (!name.empty() && name.back() != '\\') name += '\\';
  name += ManagerString(kStrSavePattern, "*.OMF");
  return name.substr(0, CCHMAXPATH - 1);
}

void WriteObjectRecord(Os2File& file, WPObject* manager, WPObject* object) {
  if (!object) return;
  WriteQuotedLine(file, "CLASS      ", object->somGetClassName());
  PSZ title = object->wpQueryTitle();
  WriteQuotedLine(file, "TITLE      ", TitleForRecord(title ? title : ""));
  WriteQuotedLine(file, "LOCATION   ", QueryObjectLocation(object));
  WriteSetupLines(file, manager, object);
  WriteText(file, "ACTION     U\r\n\r\n");
  if (!IsOfClass(object, "WPFolder")) return;
  if (auto* folder = dynamic_cast<WPFolder*>(object)) WriteFolderContents(file, manager, folder);
}

ULONG SaveObjectAs(HWND, WPObject* manager, WPObject* object) {
  SaveDialog dialog;
  dialog.title = ManagerString(kStrSaveTitle, ManagerString(kStrClassTitle).c_str());
  dialog.okButton = ManagerString(kStrSaveAsButton, "Save As");
  dialog.initialName = ProposedSaveName(ManagerSavePath(manager));
  while (true) {
    std::optional<std::string> chosen = CurrentInteraction().ChooseSaveFile(dialog);
    if (!chosen) return kSaveNotWritten;
    Os2File file;
    ULONG action = 0;
    // Opening never truncates, so the old contents are still whole when the user is asked. The
    // action value tells whether the file was there before.
    if (file.Open(*chosen, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                  OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, &action) != NO_ERROR) {
      ShowCannotOpen();
      return kSaveNotWritten;
    }
    if (action == FILE_EXISTED) {
      ExistingFile choice = AskAboutExistingFile();
      // The file object belongs to this pass of the loop, so it is gone before the dialog comes up
      // again.
      if (choice == ExistingFile::ChooseAgain) continue;
      if (choice == ExistingFile::Append) {
        ULONG position = 0;
        // A fresh open writes from offset 0, so appending must move to the end first. Overwriting
        // only cuts the length to 0, as the position is already there.
        DosSetFilePtr(file.Handle(), 0, FILE_END, &position);
      } else {
        DosSetFileSize(file.Handle(), 0);
      }
    }
    WriteObjectRecord(file, manager, object);
    return kSaveWritten;
  }
}

}  // namespace wdobjcls
