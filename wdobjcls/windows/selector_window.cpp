#include "selector_window.h"

#include <strings.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "dos/os2err.h"
#include "manager_dialog.h"
#include "pm/desktop/desktop_view.h"
#include "pm/desktop/object_icons.h"
#include "pm/pmwin.h"
#include "pm/windows.h"
#include "wdobjcls/manager_calls.h"
#include "wdobjcls/object_actions.h"
#include "wdobjcls/selector_tree.h"

namespace wdobjcls {
namespace {

constexpr ULONG kStartMessage = 0x1001;  // WM_USER+1
constexpr ULONG kFillEnded = 0x1002;     // WM_USER+2
constexpr ULONG kInsertRecord = 0x1003;  // a record the fill thread found
constexpr ULONG kCloseWait = 10000;
constexpr ULONG kDestroyWait = 5000;
constexpr int kObjectRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;  // the record's own copy of the object's icon

// The record shows a copy of the object's icon, which the tree owns.
void SetRecordIcon(QTreeWidgetItem* item, WPObject* object) {
  HPOINTER copy = os2::pm::CopyPointer(object->wpQueryIcon());
  item->setData(0, kIconRole, QVariant::fromValue(static_cast<qulonglong>(copy)));
  item->setIcon(0, QIcon(os2::pm::PointerPixmap(copy)));
}

// A released field is emptied, so a record visited twice is released once.
void FreeRecordIcon(QTreeWidgetItem* item) {
  if (auto copy = static_cast<HPOINTER>(item->data(0, kIconRole).toULongLong())) WinDestroyPointer(copy);
  item->setData(0, kIconRole, QVariant::fromValue(qulonglong{0}));
}

// Releases the icon copies of a record and of every record below it.
void FreeSelectorRecords(QTreeWidgetItem* item) {
  FreeRecordIcon(item);
  for (int i = 0; i < item->childCount(); ++i) FreeSelectorRecords(item->child(i));
}

}  // namespace

// What the fill thread hands the window for one record.
struct FoundRecord {
  WPObject* object;
  int depth;
  std::string title;
};
// Filled by the thread, emptied by the window (which owns it) on each
// kInsertRecord; a close drops what was not shown with the window.
struct SelectorRecords {
  std::mutex mutex;
  std::vector<FoundRecord> found;
};

namespace {

void FillThread(void* argument) {
  auto* view = static_cast<SelectorView*>(argument);
  WPObject* desktop = FindOwningDesktop(view->object);
  if (auto* folder = dynamic_cast<WPFolder*>(desktop)) {
    WalkSelectorTree(folder, [view](WPObject* object, int depth) {
      if (DosWaitEventSem(view->stopEvent, SEM_IMMEDIATE_RETURN) == NO_ERROR || DosThreadKillPending()) return false;
      PSZ title = object->wpQueryTitle();
      {
        std::lock_guard lock(view->records->mutex);
        view->records->found.push_back({object, depth, title ? title : ""});
      }
      WinPostMsg(view->client, kInsertRecord, MPVOID, MPVOID);
      return true;
    });
  }
  WinPostMsg(view->client, kFillEnded, MPVOID, MPVOID);
  DosPostEventSem(view->doneEvent);
}

class SelectorWindow : public QWidget {
 public:
  explicit SelectorWindow(KSObjMan* manager) : manager_(manager) {
    setObjectName(kSelectorClass);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(os2::pm::QtPlainText(manager->wpQueryTitle() ? manager->wpQueryTitle() : ""));
    setWindowIcon(QIcon(os2::pm::ObjectIcon(manager)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QString::number(kSelectorContainer));
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setRootIsDecorated(true);
    layout->addWidget(tree_);
    tree_->setFocus();
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OpenDialogFor(item); });
    os2::pm::WinSetMessageHandler(this, [this](ULONG message, MPARAM, MPARAM) { return Handle(message); });
  }

  ~SelectorWindow() override { Destroyed(); }

  bool Filling() const { return filling_; }
  SelectorView* View() const { return view_; }

  void Start(SelectorView* view) {
    view_ = view;
    view->container = os2::pm::WinHandleOf(tree_);
    view->client = os2::pm::WinHandleOf(this);
    view->records = &records_;
    view->useItem.type = USAGE_OPENVIEW;
    view->viewItem.view = kSelectorView;
    view->viewItem.handle = os2::pm::WinHandleOf(this);
    manager_->wpAddToObjUseList(&view->useItem);
    manager_->wpRegisterView(view->viewItem.handle, Values().selectorTitle);
    DosCreateEventSem(nullptr, &view->stopEvent, 0, FALSE);
    DosCreateEventSem(nullptr, &view->doneEvent, 0, FALSE);
    filling_ = true;
    setProperty(os2::pm::kFillingProperty, true);
    DosCreateThreadPointer(&view->fillThread, &FillThread, view, 16384);
  }

 protected:
  // While the fill runs the user's Close is refused; the shell (or a
  // program) closing the view still stops it.
  void closeEvent(QCloseEvent* event) override {
    if (filling_ && event->spontaneous()) {
      event->ignore();
      return;
    }
    SavePosition();
    StopFill(kCloseWait);
    event->accept();
  }

 private:
  MRESULT Handle(ULONG message) {
    if (message == kInsertRecord) InsertFound();
    if (message == kFillEnded) {
      filling_ = false;
      setProperty(os2::pm::kFillingProperty, false);
    }
    if (message == WM_HELP) manager_->wpDisplayHelp(4500, Values().helpLibrary);
    return 0;
  }

  void InsertFound() {
    std::vector<FoundRecord> found;
    {
      std::lock_guard lock(records_.mutex);
      found.swap(records_.found);
    }
    for (FoundRecord& record : found) Insert(&record);
  }

  void Insert(const FoundRecord* found) {
    if (!view_) return;
    auto* item = new QTreeWidgetItem;
    item->setText(0, os2::pm::QtPlainText(found->title));
    SetRecordIcon(item, found->object);
    item->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(found->object)));
    if (found->depth == 0 || levels_.empty()) {
      tree_->insertTopLevelItem(0, item);
      levels_.assign(1, item);
      item->setExpanded(true);
      return;
    }
    std::size_t depth = std::min<std::size_t>(found->depth, levels_.size());
    levels_[depth - 1]->addChild(item);
    levels_.resize(depth);
    levels_.push_back(item);
    if (levels_[depth - 1] == tree_->topLevelItem(0)) levels_[depth - 1]->setExpanded(true);
  }

  void OpenDialogFor(QTreeWidgetItem* item) {
    auto* object = static_cast<WPObject*>(item->data(0, kObjectRole).value<void*>());
    if (!object) return;
    ULONG result = RunManagerDialog({static_cast<USHORT>(sizeof(ManagerDialogParams)), object, manager_});
    if (result == kResultUpdated) {
      PSZ title = object->wpQueryTitle();
      std::string now = title ? title : "";
      if (strcasecmp(now.c_str(), os2::pm::PlatformText(item->text(0)).c_str()) != 0)
        item->setText(0, os2::pm::QtPlainText(now));
      FreeRecordIcon(item);
      SetRecordIcon(item, object);
    } else if (result == kResultDeleted) {
      FreeSelectorRecords(item);
      delete item;  // with its children
      levels_.clear();
    }
  }

  void SavePosition() {
    SWP position;
    position.x = x();
    position.y = y();
    position.cx = width();
    position.cy = height();
    position.fl = 0x0001 | 0x0002;  // SWP_SIZE | SWP_MOVE
    ManagerSetSelTreePos(manager_, &position);
  }

  // Asks the fill to stop and waits; a thread that does not end is killed.
  void StopFill(ULONG wait) {
    if (!view_ || !view_->fillThread) return;
    DosPostEventSem(view_->stopEvent);
    if (DosWaitEventSem(view_->doneEvent, wait) != NO_ERROR) {
      if (wait == kDestroyWait) WinAlarm(HWND_DESKTOP, WA_ERROR);
      DosKillThread(view_->fillThread);
    }
    DosWaitThread(&view_->fillThread, DCWW_WAIT);
    view_->fillThread = 0;
  }

  void Destroyed() {
    if (!view_) return;
    StopFill(kDestroyWait);
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) FreeSelectorRecords(tree_->topLevelItem(i));
    DosCloseEventSem(view_->stopEvent);
    DosCloseEventSem(view_->doneEvent);
    manager_->wpDeleteFromObjUseList(&view_->useItem);
    manager_->wpFreeMem(reinterpret_cast<PBYTE>(view_));
    view_ = nullptr;
  }

  KSObjMan* manager_;
  SelectorView* view_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  SelectorRecords records_;
  std::vector<QTreeWidgetItem*> levels_;  // the last record at each depth
  bool filling_ = false;
};

void Place(QWidget* window, KSObjMan* manager) {
  SWP position = ManagerSelTreePos(manager);
  static const SWP never{};
  if (std::memcmp(&position, &never, sizeof(SWP)) == 0) {
    // The shell's place for a new window: a quarter into the screen.
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window->setGeometry(screen.x() + screen.width() / 8, screen.y() + screen.height() / 8, 360, 480);
    return;
  }
  window->setGeometry(position.x, position.y, position.cx, position.cy);
}

}  // namespace

HWND OpenSelector(KSObjMan* manager) {
  if (!manager) return 0;
  ULONG rc = 0;
  auto* view = reinterpret_cast<SelectorView*>(manager->wpAllocMem(sizeof(SelectorView), &rc));
  if (!view) return 0;
  new (view) SelectorView{};
  view->size = sizeof(SelectorView);
  view->object = manager;
  view->useItem.type = USAGE_OPENVIEW;
  auto* window = new SelectorWindow(manager);
  window->Start(view);
  Place(window, manager);
  window->show();
  window->raise();
  return os2::pm::WinHandleOf(window);
}

BOOL SwitchToSelector(KSObjMan* manager) {
  if (!manager || !manager->wpSwitchTo(kSelectorView)) return FALSE;
  for (PUSEITEM item = manager->wpFindUseItem(USAGE_OPENVIEW, nullptr); item;
       item = manager->wpFindUseItem(USAGE_OPENVIEW, item)) {
    auto* view = reinterpret_cast<PVIEWITEM>(item + 1);
    if (view->view != kSelectorView) continue;
    if (QWidget* window = os2::pm::WidgetOf(view->handle)) {
      window->show();
      window->raise();
      window->activateWindow();
    }
    return TRUE;
  }
  return TRUE;
}

}  // namespace wdobjcls
