#include "editor_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dos/dos.h"
#include "messages.h"
#include "object_make_file.h"
#include "pm/session.h"
#include "pm/windows.h"
#include "printing.h"
#include "record_page.h"
#include "resource_file.h"
#include "runner.h"
#include "wps/winobject_api.h"

namespace wdobjed::windows {

namespace {

using os2::pm::PlatformText;
using os2::pm::QtPlainText;
using os2::pm::QtText;

enum MenuId : int {
  kNew = 1001, kSave = 1003, kRun = 1005, kPrint = 1006, kSaveAsResource = 1007, kSaveAsMakeFile = 1008,
  kSaveAsDesktop = 1009, kOpenResource = 1010, kOpenMakeFile = 1011, kOpenDesktop = 1012,
  kCut = 1051, kCopy = 1052, kPaste = 1053, kClose = 1900,
  kUsingHelp = 9100, kGeneralHelp = 9200, kKeysHelp = 9300, kHelpIndex = 9400, kProductInformation = 9600,
};

constexpr ULONG kMessageHelpId = 1001;
constexpr USHORT kKeysPanel = 10122;

// Help on the page's controls: 10201; elsewhere 10501.
const HELPSUBTABLE kPageSubtable[] = {
    HELPSUBITEMSIZE, 312, 10201, 313, 10201, 314, 10201, 315, 10201, 316, 10201, 257, 10201, 258, 10201,
    259, 10201, 260, 10201, 261, 10201, 262, 10201, 263, 10201, 264, 10201, 265, 10201, 266, 10201, 267, 10201,
    268, 10201, 269, 10201, 270, 10201, 271, 10201, 272, 10201, 300, 10201, 301, 10201, 302, 10201, 303, 10201,
    304, 10201, 305, 10201, 0};
const HELPSUBTABLE kEmptySubtable[] = {HELPSUBITEMSIZE, 0};
const HELPTABLE kHelpTable[] = {
    {1000, kPageSubtable, 10501},
    {10000, kPageSubtable, 10501},
    {10001, kEmptySubtable, 10400},
    {10002, kEmptySubtable, 10400},
    {10003, kEmptySubtable, 10300},
    {0, nullptr, 0},
};

// The file dialogs' Help buttons show the editor's own panels for them.
HWND fileDialogHelp = NULLHANDLE;
constexpr USHORT kOpenHelpPanel = 10104;
constexpr USHORT kSaveHelpPanel = 10106;

MRESULT FileDialogHelp(ULONG message, MPARAM mp1, MPARAM mp2, HWND window, USHORT panel) {
  if (message != WM_HELP || !fileDialogHelp) return WinDefFileDlgProc(window, message, mp1, mp2);
  WinSendMsg(fileDialogHelp, HM_DISPLAY_HELP, MPFROMLONG(panel), MPFROMSHORT(HM_RESOURCEID));
  return 0;
}
MRESULT OpenDialogProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return FileDialogHelp(message, mp1, mp2, window, kOpenHelpPanel);
}
MRESULT SaveDialogProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return FileDialogHelp(message, mp1, mp2, window, kSaveHelpPanel);
}

QAction* MenuItem(QMenu* menu, const char* text, int id, EditorWindow* window) {
  QAction* action = menu->addAction(QtText(text));
  action->setObjectName(QString::number(id));
  QObject::connect(action, &QAction::triggered, window, [window, id] { window->Command(id); });
  return action;
}

}  // namespace

EditorWindow::EditorWindow(RunSession& session) : session_(session), runWindows_(this) {
  setObjectName(QStringLiteral("1000"));
  page_ = new RecordPage(this);
  setCentralWidget(page_);
  connect(page_, &RecordPage::Command, this, &EditorWindow::Command);
  BuildMenus();
  for (const char* key : {"F3", "Alt+X"}) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), this);
    connect(shortcut, &QShortcut::activated, this, [this] { Command(kClose); });
  }
  new QShortcut(QKeySequence(Qt::Key_PageUp), page_, [this] { Command(kPageUpButton); });
  new QShortcut(QKeySequence(Qt::Key_PageDown), page_, [this] { Command(kPageDownButton); });
  SWP place;
  WinQueryTaskSizePos(0, 0, &place);
  adjustSize();
  const QSize size = sizeHint();
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const int x = std::max(0, std::min<int>(place.x, screen.width() - size.width()));
  const int y = std::max(0, std::min<int>(screen.height() - place.y - size.height(), screen.height() - size.height()));
  move(x, y);
  CreateHelp();
  ShowCurrent();
}

EditorWindow::~EditorWindow() {
  CloseSelector();
  if (help_) WinDestroyHelpInstance(help_);
}

void EditorWindow::BuildMenus() {
  menuBar()->setObjectName(QStringLiteral("menu"));
  QMenu* file = menuBar()->addMenu(QtText("~File"));
  MenuItem(file, "~New", kNew, this);
  QMenu* open = file->addMenu(QtText("~Open"));
  MenuItem(open, "~Object Make File...", kOpenMakeFile, this);
  MenuItem(open, "~Resource File...", kOpenResource, this);
  MenuItem(open, "~Desktop Resource File...", kOpenDesktop, this);
  MenuItem(file, "~Save", kSave, this);
  QMenu* saveAs = file->addMenu(QtText("Save ~as"));
  MenuItem(saveAs, "~Object Make File...", kSaveAsMakeFile, this);
  MenuItem(saveAs, "~Resource File...", kSaveAsResource, this);
  MenuItem(saveAs, "~Desktop Resource File...", kSaveAsDesktop, this);
  file->addSeparator();
  MenuItem(file, "~Print", kPrint, this);
  runAction_ = MenuItem(file, "~Run", kRun, this);
  QMenu* edit = menuBar()->addMenu(QtText("~Edit"));
  MenuItem(edit, "Cu~t", kCut, this);
  MenuItem(edit, "~Copy", kCopy, this);
  pasteAction_ = MenuItem(edit, "~Paste", kPaste, this);
  QMenu* help = menuBar()->addMenu(QtText("~Help"));
  helpActions_ = {MenuItem(help, "Help ~index", kHelpIndex, this), MenuItem(help, "~General help", kGeneralHelp, this),
                  MenuItem(help, "~Keys help", kKeysHelp, this), MenuItem(help, "~Using help", kUsingHelp, this)};
  help->addSeparator();
  MenuItem(help, "~Product information", kProductInformation, this);
  auto enableItems = [this] {
    runAction_->setEnabled(editor_.Count() > 0);
    pasteAction_->setEnabled(editor_.HasClipboard());
    for (QAction* action : helpActions_) action->setEnabled(help_ != NULLHANDLE);
  };
  for (QMenu* menu : {file, edit, help}) connect(menu, &QMenu::aboutToShow, this, enableItems);
}

void EditorWindow::CreateHelp() {
  HELPINIT init;
  init.phtHelpTable = kHelpTable;
  init.pszHelpWindowTitle = "Object Editor Help";
  init.pszHelpLibraryName = "WDOBJED.HLP";
  help_ = WinCreateHelpInstance(0, &init);
  if (!help_) {
    Message("Help not available.", MB_OK | MB_ERROR, true);
    return;
  }
  WinAssociateHelpInstance(help_, os2::pm::WinHandleOf(this));
}

ULONG EditorWindow::Message(const char* text, ULONG style, bool error) {
  if (error) WinAlarm(HWND_DESKTOP, WA_ERROR);
  return WinMessageBox(HWND_DESKTOP, os2::pm::WinHandleOf(this), text, LoadString(kTitleString).data(),
                       kMessageHelpId, style | MB_MOVEABLE);
}

void EditorWindow::ShowCurrent() {
  page_->Show(editor_.Current(), QtPlainText(editor_.PageText()));
  page_->EnablePaging(editor_.CanPageUp(), editor_.CanPageDown());
  page_->EnablePaste(editor_.HasClipboard());
  UpdateTitle();
}

void EditorWindow::StorePage() {
  const ListedRecord& entry = editor_.List().records[editor_.CurrentIndex()];
  if (page_->Store(editor_.Current(), entry.undo)) editor_.MarkChanged();
}

void EditorWindow::UpdateTitle() {
  setWindowTitle(QtPlainText(EditorWindowTitle(LoadString(kTitleString), editor_.CurrentFile())));
}

bool EditorWindow::OpenAtStart(const std::string& path) {
  if (editor_.Open(path, FileType::ObjectMakeFile, session_) != NO_ERROR) return false;
  ShowCurrent();
  return true;
}

void EditorWindow::Command(int id) {
  switch (id) {
    case kNew: StorePage(); NewList(); return;
    case kOpenMakeFile: StorePage(); return OpenFile(FileType::ObjectMakeFile);
    case kOpenResource: StorePage(); return OpenFile(FileType::ResourceFile);
    case kOpenDesktop: StorePage(); return OpenFile(FileType::DesktopResourceFile);
    case kSave: StorePage(); SaveFile(); return;
    case kSaveAsMakeFile: StorePage(); SaveAs(FileType::ObjectMakeFile); return;
    case kSaveAsResource: StorePage(); SaveAs(FileType::ResourceFile); return;
    case kSaveAsDesktop: StorePage(); SaveAs(FileType::DesktopResourceFile); return;
    case kPrint: StorePage(); return PrintList();
    case kRun: StorePage(); return RunList();
    case kCut: return Command(kCutButton);
    case kCopy: return Command(kCopyButton);
    case kPaste: return Command(kPasteButton);
    case kClose: close(); return;
    case kHelpIndex: return ShowHelp(HM_HELP_INDEX);
    case kGeneralHelp: return ShowHelp(HM_GENERAL_HELP);
    case kKeysHelp: return ShowHelp(HM_DISPLAY_HELP, kKeysPanel);
    case kUsingHelp: return ShowHelp(HM_DISPLAY_HELP, 0);
    case kProductInformation: return ShowProductInformation(this, common::ProductForm::Menu);
    case kNewButton: StorePage(); CloseSelector(); editor_.AddAfter(); return ShowCurrent();
    case kInsertButton: StorePage(); CloseSelector(); editor_.InsertBefore(); return ShowCurrent();
    case kCutButton: StorePage(); CloseSelector(); editor_.Cut(); return ShowCurrent();
    case kCopyButton: StorePage(); editor_.Copy(); return ShowCurrent();
    case kPasteButton: CloseSelector(); editor_.Paste(); return ShowCurrent();
    case kUndoButton: editor_.Undo(); return ShowCurrent();
    case kPageUpButton: StorePage(); editor_.PageUp(); return ShowCurrent();
    case kPageDownButton: StorePage(); editor_.PageDown(); return ShowCurrent();
    case kTopButton: StorePage(); editor_.Top(); return ShowCurrent();
    case kBottomButton: StorePage(); editor_.Bottom(); return ShowCurrent();
    case kTreeButton: StorePage(); return ShowSelector();
    default: return;
  }
}

bool EditorWindow::AskToSaveChanges() {
  if (!editor_.Changed()) return true;
  const ULONG answer =
      Message("The file has changed.  Do you want to save it?", MB_YESNOCANCEL | MB_QUERY, false);
  if (answer == MBID_CANCEL) return false;
  if (answer == MBID_YES) return SaveFile();
  return true;
}

bool EditorWindow::NewList() {
  if (!AskToSaveChanges()) return false;
  editor_.NewList();
  ShowCurrent();
  return true;
}

void EditorWindow::OpenFile(FileType type) {
  if (!AskToSaveChanges()) return;
  FILEDLG dialog;
  dialog.fl = FDS_OPEN_DIALOG | FDS_CENTER | FDS_HELPBUTTON;
  dialog.pszTitle = "Open";
  dialog.pszOKButton = "~Open";
  dialog.pfnDlgProc = &OpenDialogProc;
  fileDialogHelp = help_;
  const std::string start = type == FileType::ObjectMakeFile ? "*.OMF"
                            : type == FileType::ResourceFile ? "*.RC"
                                                             : SystemResourceFilePath();
  snprintf(dialog.szFullFile, sizeof dialog.szFullFile, "%s", start.c_str());
  if (!WinFileDlg(HWND_DESKTOP, os2::pm::WinHandleOf(this), &dialog) || dialog.lReturn != DID_OK) return;
  if (editor_.Open(dialog.szFullFile, type, session_) != NO_ERROR) {
    Message("Cannot open input file.", MB_OK | MB_ERROR, true);
    return;
  }
  ShowCurrent();
}

bool EditorWindow::SaveFile() {
  if (editor_.CurrentFile().empty()) return SaveAs(editor_.CurrentFileType());
  if (editor_.Save() != NO_ERROR) {
    Message("Cannot open output file.", MB_OK | MB_ERROR, true);
    return false;
  }
  return true;
}

bool EditorWindow::SaveAs(FileType type) {
  for (;;) {
    FILEDLG dialog;
    dialog.fl = FDS_SAVEAS_DIALOG | FDS_CENTER | FDS_HELPBUTTON;
    dialog.pszTitle = "Save";
    dialog.pszOKButton = "Save";
    dialog.pfnDlgProc = &SaveDialogProc;
    fileDialogHelp = help_;
    snprintf(dialog.szFullFile, sizeof dialog.szFullFile, "%s", editor_.CurrentFile().c_str());
    if (!WinFileDlg(HWND_DESKTOP, os2::pm::WinHandleOf(this), &dialog) || dialog.lReturn != DID_OK) return false;
    FILESTATUS3 status;
    if (DosQueryPathInfo(dialog.szFullFile, FIL_STANDARD, &status, sizeof status) == NO_ERROR) {
      const ULONG answer =
          Message("The file exists.  Do you want to overwrite it?", MB_YESNOCANCEL | MB_QUERY, false);
      if (answer == MBID_CANCEL) return false;
      if (answer == MBID_NO) continue;
    }
    const APIRET rc = editor_.SaveAs(dialog.szFullFile, type);
    UpdateTitle();
    if (rc != NO_ERROR) {
      Message("Cannot open output file.", MB_OK | MB_ERROR, true);
      return false;
    }
    return true;
  }
}

void EditorWindow::PrintList() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const APIRET rc = PrintText(ObjectMakeFileText(editor_.List()));
  QApplication::restoreOverrideCursor();
  if (rc != NO_ERROR) WinAlarm(HWND_DESKTOP, WA_ERROR);
}

void EditorWindow::RunList() {
  const std::string file =
      editor_.CurrentFile().empty() ? std::string(LoadString(kUntitledString)) : editor_.CurrentFile();
  RunRecordList(session_, editor_.List(), file, runWindows_);
}

void EditorWindow::ShowSelector() {
  if (selector_) {
    selector_->activateWindow();
    selector_->raise();
    return;
  }
  auto* window = new QWidget(this, Qt::Window);
  window->setObjectName(QStringLiteral("List Selector"));
  window->setWindowTitle(QStringLiteral("List Selector"));
  window->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(window);
  auto* tree = new QTreeWidget(window);
  tree->setObjectName(QStringLiteral("10004"));
  tree->setHeaderHidden(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (const ListedRecord& entry : editor_.List().records)
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QtPlainText(SelectorItemText(entry.record))}));
  auto choose = [this, tree](QTreeWidgetItem* item) {
    if (!item) return;
    StorePage();
    editor_.Select(static_cast<size_t>(tree->indexOfTopLevelItem(item)));
    ShowCurrent();
  };
  connect(tree, &QTreeWidget::itemActivated, this, [choose](QTreeWidgetItem* item, int) { choose(item); });
  layout->addWidget(tree);
  SWP place;
  WinQueryTaskSizePos(0, 0, &place);
  window->resize(place.cx / 2, place.cy / 2);
  window->show();
  selector_ = window;
}

void EditorWindow::CloseSelector() {
  if (selector_) selector_->close();
}

void EditorWindow::ShowHelp(ULONG request, ULONG panel) {
  if (!help_) return;
  const MRESULT failed = WinSendMsg(help_, request, MPFROMLONG(panel), MPFROMSHORT(HM_RESOURCEID));
  if (failed) Message("Failed to display help panel.", MB_OK | MB_ERROR, true);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  StorePage();
  if (!os2::pm::EndRequested() && !AskToSaveChanges()) {
    event->ignore();
    return;
  }
  hide();
  WinStoreWindowPos("Kessaly", "ObjectEditor", os2::pm::WinHandleOf(this));
  CloseSelector();
  if (ActionLog()) ActionLog()->hide();
  event->accept();
  QApplication::quit();
}

void ShowProductInformation(QWidget* owner, common::ProductForm form) {
  const std::string version =
      std::string(LoadString(kVersionString)) + " " + kVersionNumber + " " + kVersionDate;
  common::ShowProductInformation(owner, {std::string(LoadString(kProductString)), {}, version}, form);
}

}  // namespace wdobjed::windows
