/*
 * Builds the common parts of the program's dialogs and ties them together by object name.
 * MakeButton names a button after its id, FindButton looks it up by that name, and ConnectButtons
 * wires the ones it finds, so a dialog adds its ButtonRow before it calls ConnectButtons. Widgets
 * are created with a parent, which deletes them.
 */
#include "dialog_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "pm/windows.h"
#include "pm_calls.h"
#include "window_texts.h"

namespace wddesk::windows {

QPushButton* MakeButton(QWidget* parent, ButtonDefinition item) {
  auto* button = new QPushButton(MenuText(item.text), parent);
  button->setObjectName(IdName(item.id));
  // Push buttons inside a QDialog start as auto-default and would take over the Enter key when
  // focused. Switching that off leaves Enter to the row's first button.
  button->setAutoDefault(false);
  return button;
}

QBoxLayout* ButtonRow(QDialog* dialog, std::initializer_list<ButtonDefinition> buttons) {
  auto* row = new QHBoxLayout;
  bool first = true;
  for (const ButtonDefinition& item : buttons) {
    QPushButton* button = MakeButton(dialog, item);
    if (first) button->setDefault(true);
    first = false;
    row->addWidget(button);
  }
  row->addStretch();
  return row;
}

QPushButton* FindButton(QWidget* dialog, ULONG id) { return dialog->findChild<QPushButton*>(IdName(id)); }

QLineEdit* AddEntryField(QBoxLayout* layout, QWidget* parent, const char* label, ULONG id, int maxLength) {
  layout->addWidget(new QLabel(QString::fromLatin1(label), parent));
  auto* field = new QLineEdit(parent);
  field->setObjectName(IdName(id));
  field->setMaxLength(maxLength);
  layout->addWidget(field);
  return field;
}

WddeskDialog::WddeskDialog(QWidget* owner, ULONG id, const QString& title, BOOL withHelp)
    : QDialog(owner), withHelp_(withHelp) {
  setModal(true);
  setObjectName(IdName(id));
  setWindowTitle(title);
  if (withHelp_) AttachHelp(this);
}

// Mirrors the constructor: a dialog built with withHelp FALSE was not attached, so it is not
// dissociated either.
WddeskDialog::~WddeskDialog() {
  if (withHelp_) DissociateHelp(this);
}

void WddeskDialog::ConnectButtons(ULONG helpButtonId) {
  // FindButton gives null for an id the dialog lacks, so a dialog may leave out button 1 or 2.
  if (QPushButton* ok = FindButton(this, 1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  if (QPushButton* cancel = FindButton(this, 2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  os2::pm::MakeHelpButton(FindButton(this, helpButtonId));
}

}  // namespace wddesk::windows
