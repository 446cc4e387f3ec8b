// The System Editor's window (object name "e"): one plain text, the menus
// File (New, Open..., Save, Save as..., Exit) and Edit (Undo, Cut, Copy,
// Paste, Find...), titled "name - System Editor". Files are read and
// written through text_file.h; the window asks before changes are
// discarded, and a file that cannot be read or saved is told in a box that
// names the OS/2 error; at the end of the run (SIGINT, SIGTERM) changes
// are dropped without asking. A lone CR in a file shows as the symbol for
// CR (U+240D) and is saved as CR again. Menu items are object-named after
// their command ("new", "open", "save", "saveas", "exit", "undo", "cut",
// "copy", "paste", "find"); the boxes after kBox* ids.
#pragma once

#include <QMainWindow>
#include <string>
#include <string_view>

#include "text_file.h"

class QPlainTextEdit;

namespace system_editor {

inline constexpr ULONG kBoxSaveChanges = 100;  // Yes/No/Cancel before changes are lost
inline constexpr ULONG kBoxCannotSave = 101;
inline constexpr ULONG kBoxCannotOpen = 102;
inline constexpr ULONG kBoxNotFound = 103;
inline constexpr ULONG kBoxUnencodable = 104;  // Yes: save them as "?"
inline constexpr ULONG kBoxUndefinedBytes = 105;
inline constexpr ULONG kBoxReplaceFile = 106;  // Save as onto another file: Yes replaces it

class EditorWindow final : public QMainWindow {
 public:
  EditorWindow();

  // The file named on the command line: a missing one is a new, empty text
  // of that name (made on save). False when it cannot be read: the window
  // then holds an untitled text and a box said why.
  bool OpenAtStart(std::string_view path);
  // The commands of the menus; false when nothing was done (cancelled,
  // failed).
  bool NewText();
  bool OpenFile();
  bool Save();
  bool SaveAs();
  bool Find();
  // Finds `text` after the cursor (case ignored), from the top once the end
  // is reached, and selects it; false (and a box) when it is not there.
  bool FindNext(const QString& text);

  QPlainTextEdit* Text() const { return text_; }
  // The full OS/2 path of the file, empty while untitled.
  const std::string& FileName() const { return fileName_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void UpdateTitle();
  bool Load(const std::string& path, bool missingIsNew);
  bool WriteTo(const std::string& path);
  bool MayReplace(const std::string& path);
  bool ChooseFile(bool saving, std::string& path);
  // True when the text may be dropped: unchanged, saved, or the user said No.
  bool AskToSaveChanges();
  void ShowText(const std::string& path, const DecodedText& decoded);
  ULONG Box(const std::string& text, ULONG id, ULONG style);

  QPlainTextEdit* text_;
  std::string fileName_;
  TextFormat format_;
  QString lastFind_;
};

}  // namespace system_editor
