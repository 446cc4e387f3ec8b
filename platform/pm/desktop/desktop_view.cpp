#include "desktop_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDrag>
#include <QDropEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <cstring>

#include "dos/dos.h"
#include "dos/error_names.h"
#include "dos/resources.h"

#include "object_icons.h"
#include "pm/pmwin.h"
#include "pm/session.h"
#include "pm/windows.h"
#include "wps/drag.h"
#include "wps/help_display.h"
#include "wps/object_names.h"
#include "wps/object_table.h"
#include "wps/winobject_api.h"
#include "wps/wpabstract.h"
#include "wps/wpfolder.h"

namespace os2::pm {
namespace {

constexpr char kObjectMime[] = "application/x-wendaro-object-handles";
constexpr int kObjectRole = Qt::UserRole;

WPObject* Named(const std::string& name) {
  HOBJECT handle = os2::wps::ResolveObjectName(name);
  return handle ? os2::wps::WakeObject(handle) : nullptr;
}

void RefillFolderWindows();

// Titles may hold line breaks: icons show them, window titles take one line
// and the title field writes them as "^", as titles given to the shell do.
QString TitleText(PSZ title, char lineBreak) {
  std::string text = title ? title : "";
  std::replace(text.begin(), text.end(), '\n', lineBreak);
  return QtPlainText(text);
}

// Objects' help in the help window: one help instance per library, kept
// for the run (the window layer closes their windows at its end).
BOOL ShowObjectHelp(ULONG panel, const std::string& library) {
  static std::map<std::string, HWND> instances;
  HWND& instance = instances[library];
  if (!instance) {
    HELPINIT init;
    init.pszHelpLibraryName = library.c_str();
    init.pszHelpWindowTitle = "Help";
    instance = WinCreateHelpInstance(0, &init);
    if (!instance) return FALSE;
  }
  return WinSendMsg(instance, HM_DISPLAY_HELP, MPFROMLONG(panel), MPFROMSHORT(HM_RESOURCEID)) == 0;
}

// The keys held at a drop choose what it does: Ctrl copies, Ctrl+Shift
// makes a shadow, none leaves it to the target (a folder moves).
USHORT DropOperation(Qt::KeyboardModifiers keys) {
  if ((keys & Qt::ControlModifier) && (keys & Qt::ShiftModifier)) return DO_LINK;
  if (keys & Qt::ControlModifier) return DO_COPY;
  return DO_DEFAULT;
}

// Hands the objects to the target as one drag: its wpDragOver decides,
// then its wpDrop gets each item in turn.
bool DropObjects(const std::vector<WPObject*>& objects, WPObject* target, USHORT operation = DO_DEFAULT) {
  os2::wps::ObjectDrag drag(objects, operation);
  MRESULT answer = target->wpDragOver(0, drag.Info());
  if ((answer & 0xFFFF) != DOR_DROP) return false;
  for (ULONG i = 0; i < DrgQueryDragitemCount(drag.Info()); ++i)
    target->wpDrop(0, drag.Info(), DrgQueryDragitemPtr(drag.Info(), i));
  RefillFolderWindows();  // a folder's drop changes what the windows show
  return true;
}

// The items a class adds to its "Open" submenu (wpModifyPopupMenu): menu
// resources of its module, one "id<TAB>text" line an item.
void AddClassItems(QMenu* open, WPObject* object) {
  object->ClearWindowData();
  object->wpModifyPopupMenu(0, 0, 0);
  for (const WPObject::MenuInsertion& insertion : object->MenuInsertions()) {
    const void* data = nullptr;
    ULONG size = 0;
    if (DosGetResource(insertion.module, RT_MENU, insertion.menuId, &data) != NO_ERROR ||
        DosQueryResourceSize(insertion.module, RT_MENU, insertion.menuId, &size) != NO_ERROR)
      continue;
    std::string text(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? text.size() : end + 1;
      std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      ULONG item = std::strtoul(line.substr(0, tab).c_str(), nullptr, 10);
      open->addAction(QtText(line.substr(tab + 1)), [object, item] { object->wpMenuItemSelected(0, item); });
    }
  }
}

// The object picked up from a pop-up menu, waiting for its Drop (0: none).
HOBJECT& PickedUp() {
  static HOBJECT picked = 0;
  return picked;
}

class FolderView : public QListWidget {
 public:
  FolderView(QWidget* parent, WPFolder* folder) : QListWidget(parent), folder_(folder) {
    setViewMode(QListView::IconMode);
    setIconSize(QSize(32, 32));
    setGridSize(QSize(100, 100));
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWordWrap(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
  }
  static WPObject* ObjectOf(QListWidgetItem* item) {
    return item ? static_cast<WPObject*>(item->data(kObjectRole).value<void*>()) : nullptr;
  }

 protected:
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    QByteArray handles;
    for (QListWidgetItem* item : items)
      if (WPObject* object = ObjectOf(item)) handles += QByteArray::number(object->wpQueryHandle()) + "\n";
    auto* data = new QMimeData;
    data->setData(kObjectMime, handles);
    return data;
  }
  QStringList mimeTypes() const override { return {kObjectMime}; }
  // An object under the pointer, else the window's own folder.
  WPObject* TargetAt(const QPoint& point) const {
    WPObject* target = ObjectOf(itemAt(point));
    return target ? target : folder_;
  }
  // Shift+F10 is the keyboard's pop-up menu key: the menu of the current object.
  void keyPressEvent(QKeyEvent* event) override {
    QListWidgetItem* item = currentItem();
    if (event->key() != Qt::Key_F10 || event->modifiers() != Qt::ShiftModifier || !item || !parentWidget())
      return QListWidget::keyPressEvent(event);
    QPoint at = visualItemRect(item).center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
    QApplication::sendEvent(parentWidget(), &menu);
    event->accept();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasFormat(kObjectMime)) event->acceptProposedAction();
    else event->ignore();
  }
  void dropEvent(QDropEvent* event) override {
    WPObject* target = TargetAt(event->position().toPoint());
    if (!event->mimeData()->hasFormat(kObjectMime)) return event->ignore();
    std::vector<WPObject*> objects;
    for (const QByteArray& line : event->mimeData()->data(kObjectMime).split('\n'))
      if (WPObject* object = line.isEmpty() ? nullptr : os2::wps::WakeObject(line.toULong())) objects.push_back(object);
    event->setDropAction(Qt::IgnoreAction);  // the target did the work
    event->accept();
    // Queued: a move may refill this very view, which Qt is still dropping on.
    USHORT operation = DropOperation(event->modifiers());
    QTimer::singleShot(0, [objects, target, operation] { DropObjects(objects, target, operation); });
  }

 private:
  WPFolder* folder_;
};

class FolderWindow : public QWidget {
 public:
  explicit FolderWindow(WPFolder* folder) : folder_(folder) {
    setAttribute(Qt::WA_DeleteOnClose);
    os2::wps::SetHelpDisplay(&ShowObjectHelp);
    setObjectName(QString("folder-%1").arg(folder->wpQueryHandle(), 5, 16, QChar('0')));
    setWindowTitle(TitleText(folder->wpQueryTitle(), ' '));
    setWindowIcon(QIcon(ObjectIcon(folder)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new FolderView(this, folder);
    layout->addWidget(view_);
    resize(560, 380);
    connect(view_, &QListWidget::itemActivated, this, [](QListWidgetItem* item) { Open(FolderView::ObjectOf(item)); });
    Fill();
  }

  static void Open(WPObject* object) {
    if (!object) return;
    if (auto* folder = dynamic_cast<WPFolder*>(object); folder && !dynamic_cast<WPDrives*>(object)) {
      auto* window = new FolderWindow(folder);
      window->show();
      return;
    }
    if (object->wpViewObject(0, OPEN_DEFAULT, 0)) return;
    if (auto* program = dynamic_cast<WPProgram*>(object); program && program->LastStartError().rc)
      ShowStartError(program);
  }

  // The shell's box for a program that did not start.
  static void ShowStartError(WPProgram* program) {
    const WPProgram::StartError& error = program->LastStartError();
    std::string text = "Cannot start the program \"" + error.program + "\": " + dos::DescribeError(error.rc);
    PSZ title = program->wpQueryTitle();
    WinMessageBox(HWND_DESKTOP, 0, text.c_str(), title ? title : "", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
  }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    WPObject* object = FolderView::ObjectOf(view_->itemAt(view_->viewport()->mapFromGlobal(event->globalPos())));
    if (!object) return;
    QMenu menu(this);
    menu.setObjectName("popup");
    QMenu* open = menu.addMenu(QtText("~Open"));
    open->addAction(QtText("~Default view"), [object] { Open(object); });
    open->addAction(QtText("~Settings"), [object] { OpenSettingsNotebook(object); });
    AddClassItems(open, object);
    // Drag without a mouse: pick an object up, then drop it on another.
    menu.addAction(QtText("~Pick up"), [object] { PickedUp() = object->wpQueryHandle(); });
    if (PickedUp() && PickedUp() != object->wpQueryHandle())
      menu.addAction(QtText("D~rop"), [object] {
        WPObject* picked = os2::wps::WakeObject(PickedUp());
        PickedUp() = 0;
        if (picked) DropObjects({picked}, object);
      });
    menu.addAction(QtText("~Delete"), [this, object] {
      if (WinDestroyObject(object->wpQueryHandle())) Fill();
    });
    menu.addAction(QtText("~Help"), [object] {
      ULONG panel = 0;
      char library[CCHMAXPATH] = "";
      if (object->wpQueryDefaultHelp(&panel, library)) object->wpDisplayHelp(panel, library);
    });
    menu.exec(event->globalPos());
  }

 public:
  // The content after the view's attributes: objects not visible are left out.
  void Fill() {
    view_->clear();
    if (!folder_->wpPopulate(0, folder_->Path().c_str(), FALSE)) return;
    for (WPObject* object = folder_->wpQueryContent(nullptr, QC_FIRST); object;
         object = folder_->wpQueryContent(object, QC_NEXT)) {
      if (object->wpQueryStyle() & OBJSTYLE_NOTVISIBLE) continue;
      auto* item = new QListWidgetItem(QIcon(ObjectIcon(object)),
                                       QtPlainText(object->wpQueryTitle() ? object->wpQueryTitle() : ""));
      item->setData(kObjectRole, QVariant::fromValue(static_cast<void*>(object)));
      view_->addItem(item);
    }
  }

 private:
  WPFolder* folder_;
  FolderView* view_ = nullptr;
};

void RefillFolderWindows() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* folderWindow = dynamic_cast<FolderWindow*>(window)) folderWindow->Fill();
}

// The window a screenshot shows: a modal dialog when one is up, else the
// active window, else the last folder window.
QWidget* Topmost() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  QWidget* last = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && !qobject_cast<QMenu*>(window)) last = window;
  return last;
}

void SaveAndCancel(const std::string& file) {
  QWidget* window = Topmost();
  if (!window) return;
  window->grab().save(QString::fromStdString(file), "PNG");
  if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
}

// Filled: the topmost window is on the screen and no window says it is
// still filling (kFillingProperty).
bool ViewFilled() {
  QWidget* window = Topmost();
  if (!window || !window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed()) return false;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->property(kFillingProperty).toBool()) return false;
  return true;
}

// Polls until the view is filled (a stuck fill gets its shot after 20 s),
// saves the shot and ends the run; the timer also fires inside a dialog's
// own loop, as when a drop opens one.
void ShootWhenFilled(const std::string& file, int triesLeft) {
  if (!ViewFilled() && triesLeft > 0) {
    QTimer::singleShot(20, [file, triesLeft] { ShootWhenFilled(file, triesLeft - 1); });
    return;
  }
  QApplication::processEvents();  // what the fill posted last is painted
  SaveAndCancel(file);
  QTimer::singleShot(0, [] { QApplication::quit(); });
}

}  // namespace

QWidget* OpenSettingsNotebook(WPObject* object) {
  if (!object) return nullptr;
  auto* notebook = new QDialog;
  notebook->setAttribute(Qt::WA_DeleteOnClose);
  notebook->setObjectName("settings");
  PSZ title = object->wpQueryTitle();
  notebook->setWindowTitle(TitleText(title, ' ') + " - Settings");
  auto* layout = new QVBoxLayout(notebook);
  auto* tabs = new QTabWidget(notebook);
  tabs->setObjectName("notebook");
  layout->addWidget(tabs);
  auto* general = new QWidget;
  general->setObjectName("general");
  auto* form = new QFormLayout(general);
  auto* name = new QLineEdit(TitleText(title, '^'), general);
  name->setObjectName("title");
  form->addRow(QtText("~Title:"), name);
  QObject::connect(name, &QLineEdit::editingFinished, name, [object, name] {
    std::string text = PlatformText(name->text());
    std::replace(text.begin(), text.end(), '^', '\n');
    if (!text.empty()) object->wpSetTitle(text.c_str());
  });
  tabs->addTab(general, "General");
  object->ClearWindowData();
  object->wpAddSettingsPages(WinHandleOf(notebook));
  for (const WPObject::SettingsPage& page : object->SettingsPages()) {
    auto maker = reinterpret_cast<PageMaker>(page.info.pfnwp);
    if (QWidget* made = maker ? maker(page.info.pCreateParams, nullptr) : nullptr)
      tabs->addTab(made, QtText(page.name));
  }
  notebook->resize(480, 300);
  notebook->show();
  return notebook;
}

QWidget* OpenFolderWindow(const std::string& name) {
  auto* folder = dynamic_cast<WPFolder*>(Named(name));
  if (!folder) return nullptr;
  auto* window = new FolderWindow(folder);
  window->show();
  return window;
}

int RunDesktopView(const DesktopViewOptions& options) {
  if (!os2::wps::ShellAvailable()) {
    std::fprintf(stderr, "os2ctl: the shell is not running\n");
    return 1;
  }
  auto* folder = dynamic_cast<WPFolder*>(Named(options.folder.empty() ? "<WP_DESKTOP>" : options.folder));
  if (!folder) {
    std::fprintf(stderr, "os2ctl: %s: no such folder\n", options.folder.empty() ? "<WP_DESKTOP>" : options.folder.c_str());
    return 1;
  }
  WPObject* toOpen = options.open.empty() ? nullptr : Named(options.open);
  WPObject* dropped = options.drop.empty() ? nullptr : Named(options.drop);
  WPObject* target = options.on.empty() ? nullptr : Named(options.on);
  for (auto [name, object] : {std::pair{options.open, toOpen}, {options.drop, dropped}, {options.on, target}})
    if (!name.empty() && !object) {
      std::fprintf(stderr, "os2ctl: %s: no such object\n", name.c_str());
      return 1;
    }
  WindowSession session("os2ctl");
  if (!session.ok()) return 1;
  auto* window = new FolderWindow(folder);
  window->show();
  const std::string& shot = options.screenshot;
  QTimer::singleShot(0, [&] {
    if (!shot.empty()) QTimer::singleShot(0, [shot] { ShootWhenFilled(shot, 1000); });
    if (toOpen) FolderWindow::Open(toOpen);
    USHORT operation = DropOperation(options.keys == "ctrl"         ? Qt::ControlModifier
                                     : options.keys == "ctrl+shift" ? Qt::ControlModifier | Qt::ShiftModifier
                                                                    : Qt::NoModifier);
    if (dropped && target && !DropObjects({dropped}, target, operation))
      std::fprintf(stderr, "os2ctl: %s does not take %s\n", options.on.c_str(), options.drop.c_str());
  });
  RunMessageLoop();
  for (QWidget* open : QApplication::topLevelWidgets()) open->close();
  return 0;
}

}  // namespace os2::pm
