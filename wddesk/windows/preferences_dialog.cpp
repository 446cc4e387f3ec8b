// Preferences (8100): generations and workplaces, the restore switches and
// the applications copied from the original profiles on a restore.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QSpinBox>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "dialog_parts.h"
#include "prf/prf.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "settings_dialogs.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

// With both names null the profile calls work on the list of application names: the first call
// gives its size, the second fills the block. The block is then cut to the size the second call
// reports. An empty profile or a failure in either call gives an empty list. Sorting is by byte
// value, so "Zeta" comes before "alpha".
std::vector<std::string> ApplicationsOf(HINI profile) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(profile, nullptr, nullptr, &size) || size == 0) return {};
  std::vector<char> block(size);
  if (!PrfQueryProfileData(profile, nullptr, nullptr, block.data(), &size)) return {};
  block.resize(size);
  std::vector<std::string> names = SplitNameList(block);
  std::sort(names.begin(), names.end());
  return names;
}

// Calls the reader twice: an empty span asks for the size, then the block of that size is filled.
// A size of 0 means nothing is stored, and the second call is skipped.
std::vector<std::string> StoredList(ULONG (*read)(std::span<char>)) {
  std::vector<char> block(read({}));
  if (block.empty()) return {};
  read(block);
  return SplitNameList(block);
}

// A multiple-selection list of a profile's applications, the stored ones
// selected.
class ApplicationList {
 public:
  // The view and the model belong to the parent widget, so this class deletes neither and must not
  // be used after the parent is gone.
  ApplicationList(QWidget* parent, ULONG id, HINI profile, const std::vector<std::string>& stored)
      : view_(new QListView(parent)), model_(new QStringListModel(parent)) {
    view_->setObjectName(IdName(id));
    view_->setSelectionMode(QAbstractItemView::MultiSelection);
    view_->setModel(model_);
    QStringList names;
    for (const std::string& name : ApplicationsOf(profile)) names << FromLocal8(name);
    // The rows must be in place before anything is selected: setModel creates the selection model,
    // and setting the string list resets the model, which would drop a selection made earlier.
    model_->setStringList(names);
    for (const std::string& name : stored) {
      // Names are compared exactly, case included. A stored name the profile does not contain
      // gives -1 and no selected row, so it is absent from Selected and from what OK writes back.
      const int row = static_cast<int>(names.indexOf(FromLocal8(name)));
      if (row >= 0) view_->selectionModel()->select(model_->index(row), QItemSelectionModel::Select);
    }
  }
  QListView* View() const { return view_; }
  NameList Selected() const {
    // selectedRows follows the order of selection, not of the list. Rows picked as 5, then 2, are
    // sorted to 2, 5, so the stored list depends only on what is selected.
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::string> names;
    for (const QModelIndex& row : rows) names.push_back(Local8(row.data().toString()));
    return JoinNameList(names);
  }

 private:
  QListView* view_;
  QStringListModel* model_;
};

QSpinBox* SpinRow(QVBoxLayout* layout, QWidget* parent, ULONG id, int low, int high, ULONG value, const char* after) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Allow", parent));
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(IdName(id));
  // The range must be set before the value. A spin box starts with 0 to 99, so a stored 500
  // generations would be cut to 99 if the order were reversed.
  spin->setRange(low, high);
  // Limits the value while it is still unsigned, since a very large ULONG could turn negative as
  // an int. With the range 3 to 36, a stored 4000000000 shows as 36, and a stored 0 is raised to 3
  // by setValue.
  spin->setValue(static_cast<int>(std::min<ULONG>(value, static_cast<ULONG>(high))));
  row->addWidget(spin);
  row->addWidget(new QLabel(after, parent));
  row->addStretch();
  layout->addLayout(row);
  return spin;
}

QCheckBox* Check(QVBoxLayout* layout, QWidget* parent, ULONG id, const char* text, ULONG value) {
  auto* box = new QCheckBox(MenuText(text), parent);
  box->setObjectName(IdName(id));
  box->setChecked(value != 0);
  layout->addWidget(box);
  return box;
}

}  // namespace

// Reads the stored values while building the controls and writes only after OK, so Cancel and
// Close leave the profile untouched. OK writes all eight settings, changed or not; a number stored
// outside its range is therefore replaced by the limited one on display.
ULONG RunPreferencesDialog(QWidget* owner) {
  WddeskDialog dialog(owner, 8100, "Preferences");
  auto* layout = new QVBoxLayout(&dialog);
  QSpinBox* workplaces = SpinRow(layout, &dialog, 8109, 3, 36, ReadMaxWorkplaces(), "on-line workplaces");
  QSpinBox* generations = SpinRow(layout, &dialog, 8105, 1, 99999, ReadMaxGenerations(), "archive generations");
  QCheckBox* update = Check(layout, &dialog, 8102, "Update CONFIG.SYS after restore", ReadUpdateConfigSys());
  QCheckBox* cleanup = Check(layout, &dialog, 8103, "Cleanup desktop files after restore", ReadCleanupAfterRestore());
  QCheckBox* reuse = Check(layout, &dialog, 8104, "Re-use default names on restore", ReadReUseDefaultNames());
  QCheckBox* portable = Check(layout, &dialog, 8106, "Ensure portability on restore", ReadRunPortabilityProcedure());

  auto* lists = new QHBoxLayout;
  auto* userColumn = new QVBoxLayout;
  userColumn->addWidget(new QLabel("Copy applications from original user profile", &dialog));
  // Takes part in the dialog through its view only; the object stays in this function so that
  // Selected can be asked after the dialog has closed.
  ApplicationList user(&dialog, 8107, HINI_USERPROFILE, StoredList(ReadCopyUserApplications));
  userColumn->addWidget(user.View());
  auto* systemColumn = new QVBoxLayout;
  systemColumn->addWidget(new QLabel("Copy applications from original system profile", &dialog));
  ApplicationList system(&dialog, 8108, HINI_SYSTEMPROFILE, StoredList(ReadCopySystemApplications));
  systemColumn->addWidget(system.View());
  lists->addLayout(userColumn);
  lists->addLayout(systemColumn);
  layout->addLayout(lists);
  layout->addLayout(ButtonRow(&dialog, {{"~OK", 1}, {"~Cancel", 2}, {"~Help", 8101}}));
  dialog.ConnectButtons(8101);

  if (RunDialog(dialog) != DID_OK) return kDialogCancel;
  // The dialog is a local object, so its controls still exist and hold the user's choices after
  // RunDialog returns.
  WriteUpdateConfigSys(update->isChecked());
  WriteReUseDefaultNames(reuse->isChecked());
  WriteCleanupAfterRestore(cleanup->isChecked());
  WriteMaxGenerations(static_cast<ULONG>(generations->value()));
  WriteMaxWorkplaces(static_cast<ULONG>(workplaces->value()));
  WriteRunPortabilityProcedure(portable->isChecked());
  WriteCopyUserApplications(user.Selected());
  WriteCopySystemApplications(system.Selected());
  return kDialogOk;
}

}  // namespace wddesk::windows
