// How the class asks and tells the user: message boxes and the Save As
// file dialog. The window layer installs one that opens windows; without it
// texts go to stderr and every question gets its safe answer (No, Cancel),
// so nothing is deleted or overwritten unasked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/os2def.h"

namespace wdobjcls {

// Message box results, as WinMessageBox answers them.
inline constexpr ULONG kAnswerOk = 1;
inline constexpr ULONG kAnswerCancel = 2;
inline constexpr ULONG kAnswerYes = 6;
inline constexpr ULONG kAnswerNo = 7;

enum class Buttons { Ok, Cancel, YesNo, YesNoCancel };
enum class BoxIcon { Information, Question, Warning, Error };

struct Message {
  ULONG id = 0;  // the string id the text came from (0: none)
  std::string text;
  std::string caption;
  Buttons buttons = Buttons::Ok;
  BoxIcon icon = BoxIcon::Information;
  bool defaultSecond = false;  // the second button (No) is the default
  bool systemModal = false;
};

struct SaveDialog {
  std::string title;
  std::string okButton;
  std::string initialName;
};

class Interaction {
 public:
  virtual ~Interaction() = default;
  virtual ULONG ShowMessage(const Message& message) = 0;
  // The chosen file's full name; none when the dialog was cancelled.
  virtual std::optional<std::string> ChooseSaveFile(const SaveDialog& dialog) = 0;
};

// Texts to stderr; answers given in advance, in order, else the safe one.
// Save file names are taken from their own list the same way.
class ConsoleInteraction : public Interaction {
 public:
  ULONG ShowMessage(const Message& message) override;
  std::optional<std::string> ChooseSaveFile(const SaveDialog& dialog) override;

  std::vector<ULONG> answers;
  std::vector<std::string> saveFiles;
  // Ask on stdin ("y" or "yes" is Yes) when no answer was given in advance.
  bool askOnStdin = false;
};

Interaction& CurrentInteraction();
// Null puts the console back.
void SetInteraction(Interaction* interaction);

// The safe answer of a box: No, else Cancel, else OK.
ULONG SafeAnswer(Buttons buttons);

}  // namespace wdobjcls
