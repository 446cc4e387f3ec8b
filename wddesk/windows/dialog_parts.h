// Pieces every WDDESK dialog is built from: buttons named by their id, a
// row of them, a labelled entry field, and the help association a dialog
// keeps for its lifetime.
#pragma once

#include <QDialog>

#include <initializer_list>

#include "dos/os2def.h"

class QBoxLayout;
class QLineEdit;
class QPushButton;

namespace wddesk::windows {

struct ButtonDefinition {
  const char* text;  // with "~" mnemonic marks
  ULONG id;
};

QPushButton* MakeButton(QWidget* parent, ButtonDefinition item);
// A row of buttons, left-aligned; the first is the default button.
QBoxLayout* ButtonRow(QDialog* dialog, std::initializer_list<ButtonDefinition> buttons);
QPushButton* FindButton(QWidget* dialog, ULONG id);
// An entry field named `id` under its label.
QLineEdit* AddEntryField(QBoxLayout* layout, QWidget* parent, const char* label, ULONG id, int maxLength);

// A dialog of the program: named after its id, titled, associated with the
// help instance while it lives. Buttons 1 and 2 accept and reject; a help
// button shows the dialog's help.
class WddeskDialog : public QDialog {
 public:
  WddeskDialog(QWidget* owner, ULONG id, const QString& title, BOOL withHelp = TRUE);
  ~WddeskDialog() override;
  // Connects button 1 to accept, 2 to reject, and makes the help button
  // show the dialog's help.
  void ConnectButtons(ULONG helpButtonId);

 private:
  BOOL withHelp_;
};

}  // namespace wddesk::windows
