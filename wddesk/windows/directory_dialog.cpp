// Directory selection (7900): drives and directories of the emulated system;
// what the user picks stays the process's current drive and directory.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <vector>

#include "dialog_parts.h"
#include "dos/dos.h"
#include "dos/os2err.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "engine/directory_listing.h"
#include "interaction.h"
#include "settings_dialogs.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

// Serves as the entry field's maximum length and as the size of the directory buffer, terminating
// zero included.
constexpr ULONG kPathLimit = 260;

// Drives are numbered from 1 for A:, so drive 3 gives 'A' + 3 - 1 = 'C'.
char CurrentDrive() {
  ULONG drive = 0;
  ULONG map = 0;
  DosQueryCurrentDisk(&drive, &map);
  return static_cast<char>('A' + drive - 1);
}

// The current directory is kept by the process, so asking for it does not
// reach the drive; its root does.
bool DriveReady(char letter) {
  FILESTATUS3 status{};
  // Only ERROR_NOT_READY counts against the drive; another error still lets the dialog go on and
  // list it.
  return DosQueryPathInfo(std::string(1, letter) + ":\\", FIL_STANDARD, &status, sizeof status) != ERROR_NOT_READY;
}

// The entries look like " C:", with a leading space. FillDrives searches for exactly this form and
// ChooseDrive trims it, so the three must change together. Without a current system the list stays
// empty.
QStringList DriveEntries() {
  QStringList drives;
  if (auto system = os2::dos::CurrentSystem())
    for (const auto& [letter, drive] : system->drives) drives << QString(" %1:").arg(QChar(letter));
  return drives;
}

// The process's current drive and directory are the state this dialog works on: the handlers
// change them, and FillDirectoryList reads them back into the field and the list. The caller's
// request is held by reference and must outlive the object.
class DirectoryDialog {
 public:
  DirectoryDialog(QWidget* owner, DirectoryRequest& request)
      : request_(request), dialog_(owner, 7900, request.title.empty() ? QString("Select Directory") : FromLocal8(request.title)) {
    auto* layout = new QVBoxLayout(&dialog_);
    entry_ = AddEntryField(layout, &dialog_, "Directory:", 7901, kPathLimit);
    entry_->setMinimumWidth(360);
    auto* lists = new QHBoxLayout;
    drives_ = AddList(lists, "Drives:", 7903);
    directories_ = AddList(lists, "Directories:", 7902);
    // Index 1 is the directory list; as the drive list has no stretch, the extra width goes to the
    // directories.
    lists->setStretch(1, 3);
    layout->addLayout(lists);
    layout->addLayout(ButtonRow(&dialog_, {{"~OK", 1}, {"~Cancel", 2}, {"~Help", 7904}}));
    dialog_.ConnectButtons(7904);
    QObject::connect(drives_.view, &QListView::activated, &dialog_, [this](const QModelIndex& i) { ChooseDrive(i); });
    QObject::connect(directories_.view, &QListView::activated, &dialog_,
                     [this](const QModelIndex& i) { ChangeInto(i); });
  }

  // The starting directory is entered before the lists are filled, because both fills ask the
  // process for its current drive. The result starts as OK, which is what a close without either
  // button returns.
  ULONG Run() {
    request_.result = kDialogOk;
    EnterStartingDirectory();
    FillDrives();
    FillDirectoryList();
    if (!request_.fullFile.empty()) entry_->setText(FromLocal8(request_.fullFile));
    // OK and Cancel store their result; closing otherwise keeps the stored one.
    QObject::connect(FindButton(&dialog_, 1), &QPushButton::clicked, &dialog_, [this] { request_.result = kDialogOk; });
    QObject::connect(FindButton(&dialog_, 2), &QPushButton::clicked, &dialog_,
                     [this] { request_.result = kDialogCancel; });
    RunDialog(dialog_);
    // Leaves at most 259 bytes, so the path and its terminating zero fit a buffer of kPathLimit.
    request_.fullFile = Local8(entry_->text()).substr(0, kPathLimit - 1);
    return request_.result;
  }

 private:
  struct List {
    QListView* view;
    QStringListModel* model;
  };

  List AddList(QHBoxLayout* row, const char* label, ULONG id) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(label, &dialog_));
    List list{new QListView(&dialog_), new QStringListModel(&dialog_)};
    list.view->setObjectName(IdName(id));
    list.view->setModel(list.model);
    list.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(list.view);
    row->addLayout(column);
    return list;
  }

  void EnterStartingDirectory() {
    const std::string& start = request_.fullFile;
    // For "d:\work" the letter becomes 'D', and 'D' - 'A' + 1 selects drive 4. A start without a
    // drive letter keeps the current drive. The results of both calls are ignored; the lists show
    // wherever the process ends up.
    if (start.size() >= 2 && start[1] == ':') DosSetDefaultDisk(static_cast<ULONG>(std::toupper(start[0]) - 'A' + 1));
    if (!start.empty()) DosSetCurrentDir(start);
  }

  void FillDrives() {
    const QStringList drives = DriveEntries();
    drives_.model->setStringList(drives);
    const int row = static_cast<int>(drives.indexOf(QString(" %1:").arg(QChar(CurrentDrive()))));
    // indexOf gives -1 when the current drive is not listed, and then no row is marked.
    if (row >= 0) drives_.view->setCurrentIndex(drives_.model->index(row));
  }

  // FillDirectoryList: the current path into the block and the entry field,
  // its subdirectories into the list.
  void FillDirectoryList() {
    const char drive = CurrentDrive();
    char directory[kPathLimit] = {};
    ULONG length = sizeof directory;
    // A drive that is not ready is not asked for its directory, and the path falls back to the
    // root, such as "A:\". Otherwise DosQueryCurrentDir supplies the part after the root:
    // "OS2\APPS" on drive C becomes "C:\OS2\APPS".
    const bool ready = DriveReady(drive) &&
                       DosQueryCurrentDir(static_cast<ULONG>(drive - 'A' + 1), directory, &length) == NO_ERROR;
    std::string path = std::string(1, drive) + ":\\" + (ready ? directory : "");
    request_.fullFile = path;
    entry_->setText(FromLocal8(path));

    std::vector<std::string> names;
    // MUST_HAVE_DIRECTORY limits the search to directories; the other attributes let read-only,
    // hidden and system ones through as well.
    DirectoryListing listing(os2::dos::JoinPath(path, "*"), MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_READONLY |
                                                                 FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    // The entry "." is left out, but ".." stays, as it is the way up to the parent directory.
    for (ListedEntry found; listing.Next(found);)
      if (found.name() != ".") names.emplace_back(found.name());
    // A failed search sounds the alarm and still shows the names found before it.
    if (listing.Error() != NO_ERROR) Alarm(WA_WARNING);
    std::sort(names.begin(), names.end());
    QStringList entries;
    for (const std::string& name : names) entries << FromLocal8(name);
    directories_.model->setStringList(entries);
  }

  void ChooseDrive(const QModelIndex& index) {
    const QString text = index.data().toString().trimmed();
    if (text.isEmpty()) return;
    const char letter = static_cast<char>(text[0].toLatin1());
    request_.fullFile = std::string(1, letter) + ":";
    DosSetDefaultDisk(static_cast<ULONG>(letter - 'A' + 1));
    // The result has to be set before reject, since Run returns whatever is stored when the dialog
    // closes. The default drive has already been changed at this point and is not set back.
    if (!DriveReady(letter)) {
      request_.result = kDialogCancel;
      dialog_.reject();
      return;
    }
    FillDirectoryList();
  }

  void ChangeInto(const QModelIndex& index) {
    // The entry is a bare name, taken relative to the current directory, so ".." moves up. If the
    // change fails, the refill shows the same directory again.
    DosSetCurrentDir(Local8(index.data().toString()));
    FillDirectoryList();
  }

  DirectoryRequest& request_;
  WddeskDialog dialog_;
  QLineEdit* entry_;
  List drives_{};
  List directories_{};
};

}  // namespace

// The temporary object lives until the end of the full expression, so the dialog and its handlers
// outlast Run.
ULONG RunDirectoryDialog(QWidget* owner, DirectoryRequest& request) { return DirectoryDialog(owner, request).Run(); }

}  // namespace wddesk::windows
