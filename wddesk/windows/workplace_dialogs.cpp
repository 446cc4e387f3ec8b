// The dialogs that give a switch, a new workplace and an on-line entry their
// inputs: workplace reset (7000), create workplace (8300) and workplace
// name (8200).
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialog_parts.h"
#include "window_helpers.h"
#include "dos/paths.h"
#include "running_workplace.h"
#include "run_state.h"
#include "settings/settings_profile.h"
#include "settings_dialogs.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

constexpr int kPathField = 259;

// The dialogs that centre themselves: trimmed, centred, run.
ULONG RunCentred(QDialog& dialog) {
  // The size must be settled before centring, or the position would be worked out for a size the
  // dialog no longer has.
  dialog.adjustSize();
  TrimSystemMenu(&dialog);
  CentreWindow(&dialog);
  return RunDialog(dialog);
}

// Adds a row below those already in the grid, label in column 0 and field in column 1. The grid is
// not yet part of the dialog's layout at this point, so the widgets are given their parent
// directly. The id becomes the object name, the form ObjectId reads back.
QLineEdit* GridField(QGridLayout* grid, QWidget* parent, const char* label, ULONG id, const std::string& text,
                     bool readOnly) {
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(label, parent), row, 0);
  auto* field = new QLineEdit(FromLocal8(text), parent);
  field->setObjectName(IdName(id));
  // Also cuts a longer text already in the field. The limit counts Qt characters, not the bytes of
  // the Local8 form.
  field->setMaxLength(kPathField);
  field->setReadOnly(readOnly);
  field->setMinimumWidth(300);
  grid->addWidget(field, row, 1);
  return field;
}

// An emptied field becomes none rather than an empty string, so the next run of the dialog shows
// its default again through value_or.
std::optional<std::string> TextOrNone(const QLineEdit* field) {
  if (field->text().isEmpty()) return std::nullopt;
  return Local8(field->text());
}

}  // namespace

// Shows the running profiles beside the ones to switch to. A profile already pending in the state
// is offered first, else the running one, so pressing Reset without typing stores the running
// profiles as pending.
ULONG RunResetDialog(QWidget* owner, RunState& state) {
  WddeskDialog dialog(owner, 7000, "Workplace Reset");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Preparing to switch workplaces. Press Reset to continue.", &dialog));
  auto* grid = new QGridLayout;
  const RunningProfiles running = QueryRunningProfiles();
  GridField(grid, &dialog, "Current User Profile:", 7001, running.user, true);
  GridField(grid, &dialog, "Current System Profile:", 7002, running.system, true);
  GridField(grid, &dialog, "New Workplace Name:", 7006, state.workplaceName, true);
  QLineEdit* user = GridField(grid, &dialog, "New User Profile:", 7003,
                              state.pendingUserProfile.value_or(running.user), false);
  QLineEdit* system = GridField(grid, &dialog, "New System Profile:", 7004,
                                state.pendingSystemProfile.value_or(running.system), false);
  layout->addLayout(grid);
  layout->addLayout(ButtonRow(&dialog, {{"Reset", 1}, {"Cancel", 2}, {"Help", 7005}}));
  dialog.ConnectButtons(7005);
  // Any result other than DID_OK leaves before the state is touched, so a cancelled dialog keeps
  // the earlier pending values.
  if (RunCentred(dialog) != DID_OK) return kDialogCancel;
  state.pendingUserProfile = TextOrNone(user);
  state.pendingSystemProfile = TextOrNone(system);
  return kDialogOk;
}

// Works like RunResetDialog, but on the resource files a new workplace is built from, and with the
// same rule that only DID_OK changes the state.
ULONG RunCreateDialog(QWidget* owner, RunState& state) {
  WddeskDialog dialog(owner, 8300, "Create Workplace");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Preparing to create workplace. Press Create to continue.", &dialog));
  auto* grid = new QGridLayout;
  // With boot drive C the defaults become C:\OS2\INI.RC and C:\OS2\INISYS.RC.
  const std::string boot = std::string(1, os2::dos::BootDriveLetter()) + ":";
  QLineEdit* user = GridField(grid, &dialog, "User Resource File:", 8302,
                              state.pendingUserResourceFile.value_or(boot + "\\OS2\\INI.RC"), false);
  QLineEdit* system = GridField(grid, &dialog, "System Resource File:", 8303,
                                state.pendingSystemResourceFile.value_or(boot + "\\OS2\\INISYS.RC"), false);
  layout->addLayout(grid);
  layout->addLayout(ButtonRow(&dialog, {{"Create", 1}, {"Cancel", 2}, {"Help", 8304}}));
  dialog.ConnectButtons(8304);
  if (RunCentred(dialog) != DID_OK) return kDialogCancel;
  state.pendingUserResourceFile = TextOrNone(user);
  state.pendingSystemResourceFile = TextOrNone(system);
  return kDialogOk;
}

// Only the new-workplace use is trimmed and centred; any other use runs the dialog as it stands.
// None means not accepted, while an accepted empty field comes back as an empty string.
std::optional<std::string> RunWorkplaceNameDialog(QWidget* owner, NameDialogUse use, std::string_view shown) {
  WddeskDialog dialog(owner, 8200, "Workplace Name");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Enter a name to refer to this workplace.", &dialog));
  auto* name = new QLineEdit(FromLocal8(std::string(shown)), &dialog);
  name->setObjectName("8201");
  name->setMaxLength(36);
  layout->addWidget(name);
  layout->addLayout(ButtonRow(&dialog, {{"OK", 1}, {"Cancel", 2}, {"Help", 8203}}));
  dialog.ConnectButtons(8203);
  const ULONG result = use == NameDialogUse::NewWorkplace ? RunCentred(dialog) : RunDialog(dialog);
  if (result != DID_OK) return std::nullopt;
  // The field's limit counts characters, but the name is stored in bytes, so it is cut once more
  // after conversion, leaving room for a closing zero within kWorkplaceNameSize.
  return Local8(name->text()).substr(0, kWorkplaceNameSize - 1);
}

}  // namespace wddesk::windows
