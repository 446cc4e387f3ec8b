// WinFileDlg: the standard file dialog over the emulated drives. Its lists
// are item models fed from file_listing.h; every path it shows or answers is
// an OS/2 path.
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>
#include <cstring>

#include "dos/dos.h"
#include "dos/paths.h"
#include "pm/file_listing.h"
#include "pm/pm_internal.h"
#include "pm/session.h"

namespace os2::pm {

namespace {

constexpr const char* kParentEntry = "..";

QString ErrorText(APIRET rc, const std::string& path) {
  const QString where = QtPlainText(path);
  switch (rc) {
    case ERROR_NOT_READY: return QStringLiteral("Drive %1 is not ready.").arg(where.left(2));
    case ERROR_PATH_NOT_FOUND: return QStringLiteral("The path %1 does not exist.").arg(where);
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return QStringLiteral("%1 is not a valid file name on this drive.").arg(where);
    case ERROR_INVALID_DRIVE: return QStringLiteral("There is no drive %1.").arg(where.left(2));
    default: return QStringLiteral("%1 cannot be used (error %2).").arg(where).arg(rc);
  }
}

class FileDialog final : public QDialog {
 public:
  FileDialog(QWidget* owner, FILEDLG& request) : QDialog(owner), request_(request) {
    setObjectName(request.usDlgId != 0 ? QString::number(request.usDlgId) : QString::fromLatin1(kFileDialogName));
    const bool saveAs = (request.fl & FDS_SAVEAS_DIALOG) != 0;
    setWindowTitle(request.pszTitle != nullptr ? QtPlainText(request.pszTitle)
                                               : (saveAs ? QStringLiteral("Save As") : QStringLiteral("Open")));
    setModal(true);
    Build();
  }

  // Fills the dialog from szFullFile (or pszIDrive). A start on a drive that
  // is not ready says so; one that cannot be at all (no such drive, a name
  // too long) starts in the current directory; FALSE when even that fails.
  bool Start() {
    std::string text = request_.szFullFile;
    if (request_.pszIDrive != nullptr && *request_.pszIDrive != '\0' && (text.size() < 2 || text[1] != ':'))
      text = std::string(request_.pszIDrive).substr(0, 2) + text;
    FileDialogStart start;
    const APIRET rc = SplitStartingFile(text, start);
    if (rc != NO_ERROR && rc != ERROR_NOT_READY) {
      if (SplitStartingFile("", start) != NO_ERROR) return false;
      const std::string_view directory = dos::DirectoryPartOf(text);
      start.name = text.substr(directory.size());
    }
    filter_ = HasWildcard(start.name) ? start.name : std::string("*.*");
    name_->setText(QtPlainText(start.name));
    Open(start.directory);
    return true;
  }

  void reject() override {
    request_.lReturn = static_cast<LONG>(DID_CANCEL);
    QDialog::reject();
  }

 private:
  void Build() {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QString::number(DID_FILENAME_ED));
    name_->setMaxLength(static_cast<int>(CCHMAXPATH - 1));
    drives_ = new QComboBox(this);
    drives_->setObjectName(QString::number(DID_DRIVE_CB));
    drives_->setModel(&driveModel_);
    directories_ = MakeList(DID_DIRECTORY_LB, directoryModel_);
    files_ = MakeList(DID_FILES_LB, fileModel_);
    // A save-as dialog offers its file list only when asked to.
    files_->setEnabled((request_.fl & FDS_SAVEAS_DIALOG) == 0 || (request_.fl & FDS_ENABLEFILELB) != 0);
    directoryLabel_ = MakeLabel(DID_DIRECTORY_TXT, "Directory:", directories_);
    grid->addWidget(MakeLabel(DID_FILENAME_TXT, "File ~name:", name_), 0, 0, 1, 2);
    grid->addWidget(name_, 1, 0, 1, 2);
    grid->addWidget(MakeLabel(DID_DRIVE_TXT, "~Drive:", drives_), 2, 0);
    grid->addWidget(drives_, 3, 0);
    grid->addWidget(directoryLabel_, 4, 0);
    grid->addWidget(directories_, 5, 0);
    grid->addWidget(MakeLabel(DID_FILES_TXT, "~File:", files_), 4, 1);
    grid->addWidget(files_, 5, 1);
    layout->addLayout(grid);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    layout->addWidget(message_);
    layout->addLayout(Buttons());

    QStringList letters;
    for (char drive : ListDrives()) letters << QString(QLatin1Char(drive)) + QLatin1Char(':');
    driveModel_.setStringList(letters);
    connect(drives_, &QComboBox::activated, this, [this](int row) { ChooseDrive(row); });
    connect(directories_, &QListView::activated, this, [this](const QModelIndex& index) { EnterDirectory(index); });
    connect(files_, &QListView::clicked, this,
            [this](const QModelIndex& index) { name_->setText(index.data().toString()); });
    connect(files_, &QListView::activated, this, [this](const QModelIndex& index) {
      name_->setText(index.data().toString());
      Accept();
    });
  }

  QHBoxLayout* Buttons() {
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QtText(request_.pszOKButton != nullptr ? request_.pszOKButton : "OK"), this);
    ok->setObjectName(QString::number(DID_OK));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(DID_CANCEL));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    if (request_.fl & FDS_HELPBUTTON) {
      auto* help = new QPushButton(QtText("Help"), this);
      help->setObjectName(QString::number(DID_HELP_PB));
      help->setAutoDefault(false);
      help->setFocusPolicy(Qt::NoFocus);
      connect(help, &QPushButton::clicked, this, [this] { Help(); });
      row->addWidget(help);
    }
    row->addStretch();
    return row;
  }

  QListView* MakeList(ULONG id, QStringListModel& model) {
    auto* list = new QListView(this);
    list->setObjectName(QString::number(id));
    list->setModel(&model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
  }

  // A label whose mnemonic moves the focus to `buddy`.
  QLabel* MakeLabel(ULONG id, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QtText(text), this);
    label->setObjectName(QString::number(id));
    label->setBuddy(buddy);
    return label;
  }

  // Shows a directory: its subdirectories (".." first below a root) and the
  // files that match the filter. A drive that is not ready lists nothing.
  void Open(const std::string& directory) {
    directory_ = directory;
    message_->clear();
    directoryLabel_->setText(QStringLiteral("Directory: ") + QtPlainText(directory).replace('&', QStringLiteral("&&")));
    drives_->setCurrentIndex(drives_->findText(QtPlainText(directory.substr(0, 2)), Qt::MatchFixedString));
    std::vector<std::string> directories;
    std::vector<std::string> files;
    APIRET rc = ListDirectories(directory, directories);
    if (rc == NO_ERROR) rc = ListFiles(directory, filter_, files);
    if (rc != NO_ERROR) {
      message_->setText(ErrorText(rc, directory));
      directories.clear();
      files.clear();
    } else if (directory.size() > 3) {
      directories.insert(directories.begin(), kParentEntry);
    }
    directoryModel_.setStringList(ToList(directories));
    fileModel_.setStringList(ToList(files));
  }

  static QStringList ToList(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << QtPlainText(name);
    return list;
  }

  void ChooseDrive(int row) {
    const std::string drive = PlatformText(driveModel_.index(row).data().toString());
    std::string current;
    if (APIRET rc = dos::MakeFullPath(drive, current)) {
      message_->setText(ErrorText(rc, drive));
      return;
    }
    Open(current);
  }

  void EnterDirectory(const QModelIndex& index) {
    const std::string name = PlatformText(index.data().toString());
    if (name == kParentEntry) {
      const std::string_view parent = dos::DirectoryPartOf(directory_);
      std::string target(parent);
      if (target.size() > 3) target.pop_back();
      Open(target);
      return;
    }
    Open(dos::JoinPath(directory_, name));
  }

  // OK: a pattern filters, a directory opens, a valid name ends the dialog.
  void Accept() {
    const std::string typed = PlatformText(name_->text().trimmed());
    if (typed.empty()) {
      message_->setText(QStringLiteral("Type a file name or choose one from the list."));
      return;
    }
    const bool absolute = typed.find(':') != std::string::npos || typed.front() == '\\' || typed.front() == '/';
    std::string full;
    if (APIRET rc = dos::MakeFullPath(absolute ? typed : dos::JoinPath(directory_, typed), full)) {
      message_->setText(ErrorText(rc, typed));
      return;
    }
    if (HasWildcard(typed)) {
      FileDialogStart start;
      if (APIRET rc = SplitStartingFile(full, start)) {
        message_->setText(ErrorText(rc, full));
        return;
      }
      filter_ = start.name;
      Open(start.directory);
      return;
    }
    dos::ResolvedPath resolved;
    if (APIRET rc = dos::ResolvePath(full, resolved)) {
      message_->setText(ErrorText(rc, full));
      return;
    }
    if (resolved.isDirectory) {
      Open(resolved.Os2Path());
      name_->setText(filter_ == "*.*" ? QString() : QtPlainText(filter_));
      return;
    }
    const std::string chosen = resolved.Os2Path();
    if (chosen.size() >= CCHMAXPATH) {
      message_->setText(ErrorText(ERROR_FILENAME_EXCED_RANGE, chosen));
      return;
    }
    std::memset(request_.szFullFile, 0, sizeof request_.szFullFile);
    std::memcpy(request_.szFullFile, chosen.data(), chosen.size());
    request_.ulFQFCount = 1;
    request_.lReturn = static_cast<LONG>(DID_OK);
    QDialog::accept();
  }

  void Help() {
    const HWND self = WinHandleOf(this);
    if (request_.pfnDlgProc != nullptr) {
      request_.pfnDlgProc(self, WM_HELP, MPFROMSHORT(static_cast<USHORT>(DID_HELP_PB)), MPVOID);
      return;
    }
    WinDefFileDlgProc(self, WM_HELP, MPFROMSHORT(static_cast<USHORT>(DID_HELP_PB)), MPVOID);
  }

  FILEDLG& request_;
  std::string directory_;
  std::string filter_ = "*.*";
  QLineEdit* name_ = nullptr;
  QComboBox* drives_ = nullptr;
  QListView* directories_ = nullptr;
  QListView* files_ = nullptr;
  QLabel* directoryLabel_ = nullptr;
  QLabel* message_ = nullptr;
  QStringListModel driveModel_;
  QStringListModel directoryModel_;
  QStringListModel fileModel_;
};

}  // namespace

}  // namespace os2::pm

HWND WinFileDlg(HWND, HWND owner, PFILEDLG request) {
  using namespace os2::pm;
  if (request == nullptr) return NULLHANDLE;
  request->lReturn = 0;
  request->lSRC = FDS_SUCCESSFUL;
  request->ulFQFCount = 0;
  if ((request->fl & FDS_MODELESS) != 0 || !internal::OnMainThread() || !WindowSessionOpen()) {
    request->lSRC = FDS_ERR_INVALID_DIALOG;
    return NULLHANDLE;
  }
  QWidget* ownerWidget = owner == HWND_DESKTOP ? nullptr : WidgetOf(owner);
  FileDialog dialog(ownerWidget, *request);
  if (!dialog.Start()) {
    request->lSRC = FDS_ERR_INVALID_PATHFILE;
    return NULLHANDLE;
  }
  const HWND handle = WinHandleOf(&dialog);
  if (EndRequested()) {
    request->lReturn = static_cast<LONG>(DID_CANCEL);
    return handle;
  }
  if (request->fl & FDS_CENTER) {
    dialog.adjustSize();
    CentreOnScreen(&dialog);
  } else if (request->x != 0 || request->y != 0) {
    dialog.move(request->x, request->y);
  }
  dialog.exec();
  if (request->lReturn == 0) request->lReturn = static_cast<LONG>(DID_CANCEL);
  return handle;
}

MRESULT WinDefFileDlgProc(HWND window, ULONG message, MPARAM, MPARAM) {
  if (message == WM_HELP) os2::pm::RequestHelp(os2::pm::WidgetOf(window));
  return 0;
}
