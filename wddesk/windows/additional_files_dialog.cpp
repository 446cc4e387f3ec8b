// Additional files in the backup set (7600) and the file specification
// dialog (7800) its Add button opens.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include <vector>

#include "dialog_parts.h"
#include "window_helpers.h"
#include "engine/strings.h"
#include "interaction.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "settings_dialogs.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

// Called without a buffer, ReadImageBackupFiles gives the size to allocate; the second call fills
// the block. A size of zero skips that second call, and SplitNameList then gets an empty block.
QStringList StoredBackupFiles() {
  std::vector<char> block(ReadImageBackupFiles());
  if (!block.empty()) ReadImageBackupFiles(block);
  QStringList files;
  for (const std::string& name : SplitNameList(block)) files << FromLocal8(name);
  return files;
}

void StoreBackupFiles(const QStringList& files) {
  std::vector<std::string> names;
  for (const QString& file : files) names.push_back(Local8(file));
  WriteImageBackupFiles(JoinNameList(names));
}

// Remove: asks before the selected entry goes.
void RemoveSelected(QDialog& dialog, QListView* view, QStringListModel* model) {
  const QModelIndex selected = view->currentIndex();
  // A list view can keep a current row that is no longer selected, so both are tested; without a
  // selected row Remove does nothing.
  if (!selected.isValid() || !view->selectionModel()->isSelected(selected)) return;
  // The cut to 260 bytes affects the question's text alone. The row is removed by its index, so a
  // longer name still goes as a whole.
  const std::string file = Local8(selected.data().toString()).substr(0, 260);
  const std::string text = FormatWddeskString(kStrConfirmRemoveBackupFile, file.c_str()).value_or("");
  const std::string caption = Local8(StringText(kStrRemoveBackupFileTitle));
  // Yes takes the row out of the model and leaves the stored list as it is until the dialog ends
  // with OK. MB_DEFBUTTON2 puts the default on No.
  if (MessageBoxFor(&dialog, caption, text, kStrConfirmRemoveBackupFile,
                    MB_YESNO | MB_WARNING | MB_DEFBUTTON2 | MB_MOVEABLE) == MBID_YES)
    model->removeRow(selected.row());
}

void AddFile(QDialog& dialog, QStringListModel* model) {
  FileDialogRequest request{Local8(StringText(kStrAddBackupFileTitle)), Local8(StringText(kStrAddBackupFileButton)),
                            "", TRUE};
  if (RunFileSpecificationDialog(&dialog, request) != kDialogOk) return;
  // The new entry goes to the end: with three rows the count is 3, so row 3 is inserted and then
  // filled. The row must exist first, because setData on an index outside the model changes
  // nothing.
  const int row = model->rowCount();
  model->insertRow(row);
  model->setData(model->index(row), FromLocal8(request.fullFile));
}

}  // namespace

// Add and Remove work on a copy of the stored list held in the model. OK writes the copy back
// through StoreBackupFiles; any other ending drops it.
ULONG RunAdditionalFilesDialog(QWidget* owner) {
  WddeskDialog dialog(owner, 7600, "Additional Files in Backup Set");
  TrimSystemMenu(&dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Additional Files:", &dialog));
  auto* model = new QStringListModel(StoredBackupFiles(), &dialog);
  auto* view = new QListView(&dialog);
  view->setObjectName("7601");
  view->setModel(model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setMinimumWidth(360);
  layout->addWidget(view);
  layout->addLayout(ButtonRow(&dialog, {{"~Ok", 1}, {"~Add...", 7602}, {"~Remove...", 7603}, {"~Default", 7605},
                                        {"~Cancel", 2}, {"~Help", 7604}}));
  // ConnectButtons finds its buttons by name, so it has to follow the ButtonRow call that creates
  // them.
  dialog.ConnectButtons(7604);
  QObject::connect(FindButton(&dialog, 7602), &QPushButton::clicked, &dialog, [&] { AddFile(dialog, model); });
  QObject::connect(FindButton(&dialog, 7603), &QPushButton::clicked, &dialog,
                   [&] { RemoveSelected(dialog, view, model); });
  QObject::connect(FindButton(&dialog, 7605), &QPushButton::clicked, &dialog, [&] {
    // Stored at once: it stays even when the dialog is cancelled.
    WriteDefaultBackupFiles();
    // Reading the list back replaces the model's rows, so additions and removals not yet stored
    // are lost here.
    model->setStringList(StoredBackupFiles());
  });

  if (RunDialog(dialog) != DID_OK) return kDialogCancel;
  StoreBackupFiles(model->stringList());
  return kDialogOk;
}

// The request carries data both ways: a title and a name to start with come in, and the field's
// text goes back on each way out, Cancel included. Callers therefore test the result before they
// use fullFile, as AddFile does.
ULONG RunFileSpecificationDialog(QWidget* owner, FileDialogRequest& request) {
  WddeskDialog dialog(owner, 7800, request.title.empty() ? QString("File Specification") : FromLocal8(request.title),
                      FALSE);
  auto* layout = new QVBoxLayout(&dialog);
  QLineEdit* name = AddEntryField(layout, &dialog, "File name:", 7807, 260);
  name->setMinimumWidth(320);
  if (!request.fullFile.empty()) name->setText(FromLocal8(request.fullFile));
  layout->addLayout(ButtonRow(&dialog, {{"~Ok", 1}, {"~Browse...", 7805}, {"~Cancel", 2}, {"~Help", 7806}}));
  dialog.ConnectButtons(7806);
  QObject::connect(FindButton(&dialog, 7805), &QPushButton::clicked, &dialog, [&] {
    // Browsing works on a copy, so the caller's request keeps its name, and the field changes only
    // when ChooseFile reports a choice.
    FileDialogRequest browse = request;
    browse.fullFile = "*.*";
    browse.help = TRUE;
    if (ChooseFile(&dialog, browse)) name->setText(FromLocal8(browse.fullFile));
  });
  // Closing from the system menu counts as OK; only Cancel answers 2.
  bool cancelled = false;
  QObject::connect(FindButton(&dialog, 2), &QPushButton::clicked, &dialog, [&] { cancelled = true; });
  RunDialog(dialog);
  request.fullFile = Local8(name->text());
  return cancelled ? kDialogCancel : kDialogOk;
}

}  // namespace wddesk::windows
