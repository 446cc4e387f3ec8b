#include "run_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dos/os2err.h"
#include "pm/windows.h"
#include "printing.h"
#include "window_helpers.h"

namespace wdobjed::windows {

namespace {

using os2::pm::PlatformText;
using os2::pm::QtPlainText;
using os2::pm::QtText;

QPushButton* Button(const char* text, int id, QWidget* parent) {
  auto* button = new QPushButton(QtText(text), parent);
  button->setObjectName(QString::number(id));
  button->setAutoDefault(false);
  return button;
}

// "Save Contents of Action Log" (10002): a name, OK and Cancel.
class SaveLogDialog : public QDialog {
 public:
  SaveLogDialog(QWidget* owner, const std::vector<std::string>& items) : QDialog(owner), items_(items) {
    setObjectName(QStringLiteral("10002"));
    setWindowTitle(QStringLiteral("Save Contents of Action Log"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("File name:"), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("258"));
    name_->setMaxLength(255);
    layout->addWidget(name_);
    auto* row = new QHBoxLayout();
    QPushButton* ok = Button("OK", 1, this);
    ok->setDefault(true);
    QPushButton* cancel = Button("Cancel", 2, this);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TrimSystemMenu(this);
  }

 private:
  void Save() {
    const std::string name = PlatformText(name_->text());
    if (name.empty()) return;
    if (AppendActionLogItems(name, items_) != NO_ERROR) {
      WinAlarm(HWND_DESKTOP, WA_ERROR);
      WinMessageBox(HWND_DESKTOP, os2::pm::WinHandleOf(this), "Cannot open output file.", "Object Editor", 1001,
                    MB_OK | MB_ERROR | MB_MOVEABLE);
      return;
    }
    accept();
  }

  QLineEdit* name_ = nullptr;
  std::vector<std::string> items_;
};

// "Home Location" (10003): the folder for "<HOME>" records.
class HomeLocationDialog : public QDialog {
 public:
  HomeLocationDialog(QWidget* owner, const std::string& home) : QDialog(owner) {
    setObjectName(QStringLiteral("10003"));
    setWindowTitle(QStringLiteral("Home Location"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Location for objects placed at <HOME>:"), this));
    entry_ = new QLineEdit(QtPlainText(home), this);
    entry_->setObjectName(QStringLiteral("258"));
    entry_->setMaxLength(255);
    layout->addWidget(entry_);
    auto* row = new QHBoxLayout();
    QPushButton* ok = Button("OK", DID_OK, this);
    ok->setDefault(true);
    QPushButton* ignore = Button("~Ignore", MBID_IGNORE, this);
    QPushButton* cancel = Button("Cancel", DID_CANCEL, this);
    for (QPushButton* button : {ok, ignore, cancel}) row->addWidget(button);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] {
      if (!entry_->text().isEmpty()) accept();  // an empty entry: the dialog stays
    });
    connect(ignore, &QPushButton::clicked, this, [this] { done(MBID_IGNORE); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TrimSystemMenu(this);
  }
  std::string Entry() const { return PlatformText(entry_->text()); }

 private:
  QLineEdit* entry_ = nullptr;
};

}  // namespace

ActionLogWindow::ActionLogWindow(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("10001"));
  setWindowTitle(QStringLiteral("Action Log"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("256"));
  list_->setMinimumSize(480, 200);
  layout->addWidget(list_);
  auto* row = new QHBoxLayout();
  save_ = Button("~Save...", 10, this);
  print_ = Button("~Print", 11, this);
  cancel_ = Button("Cancel", 2, this);
  QPushButton* help = Button("Help", 9, this);
  os2::pm::MakeHelpButton(help);
  for (QPushButton* button : {save_, print_, cancel_, help}) row->addWidget(button);
  layout->addLayout(row);
  connect(save_, &QPushButton::clicked, this, &ActionLogWindow::SaveItems);
  connect(print_, &QPushButton::clicked, this, &ActionLogWindow::PrintItems);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::hide);
  TrimSystemMenu(this);
}

void ActionLogWindow::AppendItem(std::string_view text) {
  list_->addItem(QtPlainText(text));
  list_->scrollToBottom();
}

void ActionLogWindow::EnableCommands(bool enabled) {
  for (QPushButton* button : {save_, print_, cancel_}) button->setEnabled(enabled);
}

std::vector<std::string> ActionLogWindow::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < list_->count(); ++i) items.push_back(PlatformText(list_->item(i)->text()));
  return items;
}

void ActionLogWindow::SaveItems() {
  SaveLogDialog dialog(this, Items());
  os2::pm::RunModalDialog(dialog);
}

void ActionLogWindow::PrintItems() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  PrintText(ActionLogPrintText(Items()));
  QApplication::restoreOverrideCursor();
}

EditorRunWindows::~EditorRunWindows() { delete log_; }

RunWindows::HomeAnswer EditorRunWindows::AskHomeLocation(std::string& home) {
  HomeLocationDialog dialog(owner_, home);
  const ULONG answer = os2::pm::RunModalDialog(dialog);
  if (answer == DID_OK) {
    home = dialog.Entry();
    return HomeAnswer::Ok;
  }
  return answer == MBID_IGNORE ? HomeAnswer::Ignore : HomeAnswer::Cancel;
}

ActionLogView& EditorRunWindows::ShowActionLog() {
  // A hidden window was closed with Cancel: the next run starts a fresh one.
  if (log_ && !log_->isVisible()) {
    delete log_;
    log_ = nullptr;
  }
  if (!log_) {
    log_ = new ActionLogWindow(owner_);
    log_->show();
  }
  log_->raise();
  return *log_;
}

}  // namespace wdobjed::windows
