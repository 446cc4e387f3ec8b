/*
 * Builds the main window and routes its commands. Menu items and icon buttons carry command ids
 * and end in Command, which runs the matching action and refreshes what it may have changed.
 * Widgets are named after their ids, which is how SetField finds a label and how the event filter
 * knows what the pointer is over. Hovering, focus and menus share one status line through
 * ShowCommandHelp. Refresh needs the labels and lists, so BuildControls has to run before it.
 */
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "icons.h"
#include "pm_calls.h"
#include "running_workplace.h"
#include "settings_dialogs.h"
#include "settings/settings_profile.h"
#include "starters.h"
#include "status_texts.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

// Width and height in dialog units, not pixels; DialogUnits converts them using the window's font.
constexpr int kDialogWidth = 260;
constexpr int kDialogHeight = 185;

struct MenuItem {
  const char* text;  // null: a separator
  ULONG id;
};
struct MenuDefinition {
  const char* title;
  ULONG id;
  std::initializer_list<MenuItem> items;
};

const MenuDefinition kMenus[] = {
    {"~Workplace",
     100,
     {{"~New...", 7529},
      {"~Backup...", 7512},
      {"~Restore...", 7511},
      {"R~eset...", 7522},
      {"Rena~me...", 7530},
      {"Dis~cover...", 7527},
      {"~Icon...", 7528},
      {nullptr, 0},
      {"~Remove Archive...", 7525},
      {"~Delete...", 7524},
      {nullptr, 0},
      {"~Save Response File...", 7519},
      {"Re~ad Response File...", 7518},
      {nullptr, 0},
      {"~Update Configuration...", 7521}}},
    {"~Options",
     102,
     {{"Archive ~Location...", 7515},
      {"Additional ~Files...", 7501},
      {"~Preferences...", 7516},
      {"~Log File...", 7520},
      {"~Disable Log", 7526}}},
    {"~Help",
     103,
     {{"Help ~index", 111},
      {"Help ~Contents", 115},
      {"~General help", 7507},
      {"~Keys help", 113},
      {"~Using help", 114},
      {nullptr, 0},
      {"~Product information", 7514}}},
};

// The icon buttons: id, icon, tool tip; 25 units apart from x = 5.
struct IconButton {
  // The id is the command sent on a click, the same number as the menu item's; the icon number
  // selects the picture from WddeskIcon.
  ULONG id;
  ULONG icon;
  const char* tip;
};
constexpr IconButton kButtons[] = {
    {7512, 100, "Backup"},           {7511, 200, "Restore"},          {7522, 400, "Reset"},
    {7509, 600, "Delete"},           {7501, 800, "Additional files"}, {7515, 700, "Archive location"},
    {7516, 900, "Preferences"},      {7520, 1000, "Log file"},        {7507, 300, "General help"},
    {7514, 500, "Product information"},
};

struct FieldPlace {
  const char* label;
  int labelWidth;
  ULONG id;
  int y;
};
constexpr FieldPlace kFields[] = {
    {"Archive:", 60, 7502, 142},        {"Log File:", 60, 7510, 132}, {"System Profile:", 65, 7505, 122},
    {"User Profile:", 60, 7504, 112}, {"Desktop:", 55, 7503, 102},
};

}  // namespace

// Reads one text setting through the reader passed in. The buffer starts zeroed, so a reader that
// stores nothing yields an empty string.
std::string StoredText(ULONG (*read)(ULONG, char*)) {
  char buffer[kSettingsPathSize] = {};
  read(sizeof buffer, buffer);
  return buffer;
}

MainWindow::MainWindow(HAB hab, Interaction& ui) : hab_(hab), ui_(ui) {
  setObjectName("7500");
  setWindowTitle("Wendaro");
  setWindowIcon(WddeskIcon(7500));
  BuildMenus();
  auto* dialog = new QWidget(this);
  BuildControls(dialog);
  setCentralWidget(dialog);
  // The size hint takes in the menu bar and the central widget, so the window is fixed only after
  // both are in place.
  setFixedSize(sizeHint());
  Refresh();
  // Focus that comes back from another window explains where it lands.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
    // Acts only when focus moves from another window of this program into this one, as after a
    // dialog. Qt passes null for a side without a widget, and then the status line stays as it is.
    if (before && now && before->window() != this && now->window() == this) ShowCommandHelp(ObjectId(now));
  });
}

MainWindow::~MainWindow() { DissociateHelp(this); }

void MainWindow::BuildMenus() {
  for (const MenuDefinition& definition : kMenus) {
    QMenu* menu = menuBar()->addMenu(MenuText(definition.title));
    menu->setObjectName(IdName(definition.id));
    menu->menuAction()->setObjectName(IdName(definition.id));
    for (const MenuItem& item : definition.items) {
      if (!item.text) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(MenuText(item.text));
      action->setObjectName(IdName(item.id));
      // The handlers run long after the loop has ended, so they capture a copy of the id and not
      // the loop's reference.
      const ULONG id = item.id;
      connect(action, &QAction::triggered, this, [this, id] { Command(id); });
      connect(action, &QAction::hovered, this, [this, id] { ShowCommandHelp(id); });
    }
  }
}

void MainWindow::BuildControls(QWidget* dialog) {
  const DialogUnits units(fontMetrics(), kDialogHeight);
  dialog->setFixedSize(units.X(kDialogWidth), units.Y(kDialogHeight));

  int x = 5;
  for (const IconButton& item : kButtons) {
    auto* button = new QToolButton(dialog);
    button->setObjectName(IdName(item.id));
    button->setIcon(WddeskIcon(item.icon));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAutoRaise(true);
    button->setToolTip(item.tip);
    // Only the position comes from dialog units; the button itself is 32 + 8 = 40 pixels square,
    // so that the icon fits whatever the font.
    const QRect place = units.Rect(x, 155, 25, 20);
    button->setGeometry(QRect(place.topLeft(), QSize(kIconSize + 8, kIconSize + 8)));
    button->installEventFilter(this);
    const ULONG id = item.id;
    connect(button, &QToolButton::clicked, this, [this, id] { Command(id); });
    // Ten buttons from x 5 in steps of 25 put the last at 230, and its place ends at 255, within
    // the width of 260.
    x += 25;
  }
  auto* separator = new QFrame(dialog);
  separator->setObjectName("7521");
  separator->setFrameShape(QFrame::HLine);
  separator->setGeometry(units.Rect(0, 153, kDialogWidth, 1).adjusted(0, 0, 0, 1));

  for (const FieldPlace& field : kFields) {
    (new QLabel(field.label, dialog))->setGeometry(units.Rect(5, field.y, field.labelWidth, 8));
    auto* value = new QLabel(dialog);
    // SetField looks the label up by this name, so the ids in kFields and those used in Refresh
    // must agree.
    value->setObjectName(IdName(field.id));
    value->setGeometry(units.Rect(70, field.y, 185, 8));
    value->installEventFilter(this);
  }

  (new QLabel("Archived Workplaces:", dialog))->setGeometry(units.Rect(5, 89, 144, 8));
  archiveList_ = AddList(dialog, 7506, &archives_);
  archiveList_->setGeometry(units.Rect(5, 17, 144, 71));
  (new QLabel("On-line Workplaces:", dialog))->setGeometry(units.Rect(150, 89, 105, 8));
  onlineList_ = AddList(dialog, 7523, &online_);
  onlineList_->setGeometry(units.Rect(150, 17, 105, 71));

  // The two lists are one selection.
  connect(archiveList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Clearing the other list fires that list's own signal. By then it has no selection, so its
    // handler does nothing; without this test the two would clear each other and no row could stay
    // selected.
    if (archiveList_->selectionModel()->hasSelection()) onlineList_->clearSelection();
  });
  connect(onlineList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (onlineList_->selectionModel()->hasSelection()) archiveList_->clearSelection();
  });
  connect(archiveList_, &QListView::activated, this, [this] {
    Alarm(WA_NOTE);
    // Activating an archive does the same as command 7511, and activating an on-line workplace
    // below the same as 7522, each after a note sound.
    StartRestore(hab_, ui_, Owner::MainWindow);
    Refresh();
  });
  connect(onlineList_, &QListView::activated, this, [this] {
    Alarm(WA_NOTE);
    StartSwitch(hab_, ui_, Owner::MainWindow);
    Refresh();
  });

  auto* frame = new QFrame(dialog);
  frame->setObjectName("7508");
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(units.Rect(4, 1, 252, 12));
  status_ = new QLabel("Message", dialog);
  status_->setObjectName("7513");
  status_->setGeometry(units.Rect(5, 3, 240, 8));
  // The message lies within the frame's rectangle, so it is kept above the frame.
  status_->raise();
}

QListView* MainWindow::AddList(QWidget* dialog, ULONG id, QAbstractItemModel* model) {
  auto* view = new QListView(dialog);
  view->setObjectName(IdName(id));
  view->setModel(model);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->installEventFilter(this);
  // A list view receives its mouse events on its viewport, so the filter must watch that as well
  // as the view.
  view->viewport()->installEventFilter(this);
  return view;
}

void MainWindow::SetField(ULONG id, const std::string& text) {
  // An id without a label is passed over silently.
  if (auto* label = findChild<QLabel*>(IdName(id))) label->setText(FromLocal8(text));
}

// Reads the profiles, paths and lists again from their sources. Refilling resets both models, so a
// selection does not survive this call.
void MainWindow::Refresh() {
  const RunningProfiles running = QueryRunningProfiles(hab_);
  SetField(7504, running.user);
  SetField(7505, running.system);
  SetField(7503, QueryRunningDesktop());
  SetField(7502, StoredText(ReadArchiveLocation));
  SetField(7510, StoredText(ReadLogFileSpec));
  FillArchiveList();
  FillOnlineList();
}

void MainWindow::FillArchiveList() { archives_.Fill(); }
void MainWindow::FillOnlineList() { online_.Fill(); }

static int SelectedRow(const QListView* view) {
  const QModelIndexList rows = view->selectionModel()->selectedRows();
  // Gives -1 when nothing is selected, which Entry and Name turn into an empty result.
  return rows.isEmpty() ? -1 : rows.first().row();
}

std::optional<ArchiveListEntry> MainWindow::SelectedArchiveEntry() const {
  return archives_.Entry(SelectedRow(archiveList_));
}

std::optional<std::string> MainWindow::SelectedOnlineWorkplace() const { return online_.Name(SelectedRow(onlineList_)); }

void MainWindow::ShowCommandHelp(ULONG id) {
  // Pointer, focus and menu may report the same id in turn, so a repeated id leaves the label
  // alone. An id without a status text clears the line.
  if (id == shownStatusId_) return;
  shownStatusId_ = id;
  const std::optional<ULONG> text = StatusTextId(id);
  status_->setText(text ? StringText(*text) : QString());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
    // A list's viewport stands for its list.
    QObject* control = watched;
    while (control && !ObjectId(control) && control->parent()) control = control->parent();
    const ULONG id = ObjectId(control);
    // Remembers the last control under the pointer, apart from the id whose text is shown. If the
    // pointer was last over list 7506 and a menu item then shows its own text, further moves
    // within 7506 do not replace it; entering another control does.
    if (id != lastControlId_) {
      lastControlId_ = id;
      ShowCommandHelp(id);
    }
  }
  // The filter only observes: the event goes on to its usual handling.
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // Accepting the event only closes the window; the posted WM_QUIT asks the message loop to end.
  WinPostMsg(HWND_DESKTOP, WM_QUIT, MPVOID, MPVOID);
}

void MainWindow::changeEvent(QEvent* event) {
  // Help follows activation: this window is registered while it is active and withdrawn when it
  // loses activation.
  if (event->type() == QEvent::ActivationChange) SetActiveHelpWindow(isActiveWindow() ? this : nullptr);
  QMainWindow::changeEvent(event);
}

// Receives the ids of menu items and icon buttons alike. Creating, restoring and resetting can
// change the running profiles and paths, so they are followed by a full Refresh.
void MainWindow::Command(ULONG id) {
  switch (id) {
    case 7529:
      StartNewWorkplace(hab_, ui_, Owner::MainWindow);
      Refresh();
      return;
    case 7512:
      StartBackup(hab_, ui_, Owner::MainWindow);
      // After a backup only the archive list is filled again; the fields and the on-line list keep
      // what they show.
      FillArchiveList();
      return;
    case 7511:
      StartRestore(hab_, ui_, Owner::MainWindow);
      Refresh();
      return;
    case 7522:
      StartSwitch(hab_, ui_, Owner::MainWindow);
      Refresh();
      return;
    case 7527: StartDiscovery(hab_, ui_); return;  // refills the on-line list itself
    case 7521: StartUpdateConfigSys(hab_, ui_); return;
    case 7530: Rename(); return;
    case 7528: CreateSwitchIcon(); return;
    case 7509:
    case 7524:
    // The icon button's 7509 and the menu's 7524 and 7525 all lead here, so what gets deleted does
    // not depend on which of them was used.
    case 7525: DeleteSelection(); return;
    case 7519: WriteResponse(); return;
    case 7518: ReadResponse(); return;
    case 7515: ChooseArchiveLocation(); return;
    case 7501: RunAdditionalFilesDialog(this); return;
    case 7516: RunPreferencesDialog(this); return;
    case 7520: ChooseLogFile(); return;
    case 7526: DisableLog(); return;
    // The help menu's items and the two help and information buttons have no case of their own and
    // arrive here, for example 7507, 111 and 7514. A new command without a case would also end up
    // in Help.
    default: Help(id); return;
  }
}

}  // namespace wddesk::windows
