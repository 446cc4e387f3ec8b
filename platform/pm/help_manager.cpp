// The help manager: help instances, their help tables, the requests sent to
// them, F1, and the help window with its contents, index and panels.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "pm/help_library.h"
#include "pm/pm_internal.h"

namespace os2::pm {

namespace {

constexpr const char* kHelpProperty = "os2.help";
constexpr int kPanelRole = Qt::UserRole + 1;

struct TableEntry {
  USHORT window = 0;
  std::vector<std::pair<USHORT, USHORT>> items;  // control -> panel
  USHORT extendedPanel = 0;
};

// The help manager's own "Using help" panel.
const char* const kUsingHelpText =
    "<h3>Using help</h3>"
    "<p>Help explains the window you are working in. Press F1, or choose a Help button, to see the "
    "help for the control that has the focus; when it has none of its own, the help for the whole "
    "window appears.</p>"
    "<p><b>Contents</b> lists the topics of the program's help in the order of its chapters. "
    "Double-click a topic to read it.</p>"
    "<p><b>Index</b> lists the words the topics deal with, in alphabetical order. Double-click a "
    "word to read the topic that explains it.</p>"
    "<p>Underlined words in a topic lead to related topics: click one to read it. The Contents "
    "and Index tabs bring you back to the lists.</p>"
    "<p>Close the help window when you are done; it opens again with the next request for help.</p>";

std::string ToHtml(const HelpPanel& panel) {
  QString html = QStringLiteral("<h3>") + QtPlainText(panel.title).toHtmlEscaped() + QStringLiteral("</h3><p>");
  bool paragraphOpen = true;
  for (const std::string& line : panel.lines) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      if (paragraphOpen) html += QStringLiteral("</p>");
      paragraphOpen = false;
      continue;
    }
    if (!paragraphOpen) html += QStringLiteral("<p>");
    paragraphOpen = true;
    for (const HelpTextPiece& piece : SplitHelpLine(line).value_or(std::vector<HelpTextPiece>{})) {
      const QString text = QtPlainText(piece.text).toHtmlEscaped();
      if (piece.link == 0) html += text;
      else html += QStringLiteral("<a href=\"%1\">%2</a>").arg(piece.link).arg(text);
    }
    html += QLatin1Char(' ');
  }
  if (paragraphOpen) html += QStringLiteral("</p>");
  return html.toStdString();
}

class HelpInstance;

// The help window of one instance (object name "help").
class HelpWindow final : public QWidget {
 public:
  HelpWindow(HelpInstance& instance, QWidget* parent);
  void ShowContents();
  void ShowIndex();
  void ShowPanel(const HelpPanel& panel, bool showId);
  void ShowUsingHelp();
  HelpView View() const { return isVisible() ? view_ : HelpView::Hidden; }
  USHORT Panel() const { return view_ == HelpView::Panel ? panel_ : 0; }

 private:
  void FillContents();
  void FillIndex();
  void Present(int tab, HelpView view);

  HelpInstance& instance_;
  QTabWidget* tabs_;
  QTreeView* contents_;
  QListView* index_;
  QTextBrowser* panelView_;
  QStandardItemModel contentsModel_;
  QStandardItemModel indexModel_;
  HelpView view_ = HelpView::Hidden;
  USHORT panel_ = 0;
};

class HelpInstance {
 public:
  HelpInstance(HelpLibrary library, std::vector<TableEntry> table, std::string title, bool showPanelId)
      : library_(std::move(library)), table_(std::move(table)), title_(std::move(title)), showPanelId_(showPanelId) {}
  ~HelpInstance() { delete window_.data(); }

  HWND handle = NULLHANDLE;
  std::vector<QPointer<QWidget>> associated;

  const HelpLibrary& Library() const { return library_; }
  const std::string& Title() const { return title_; }

  HelpWindowState State() const {
    HelpWindowState state;
    state.title = title_;
    if (!window_) return state;
    state.view = window_->View();
    state.panel = state.view == HelpView::Panel ? window_->Panel() : 0;
    return state;
  }

  MRESULT Request(ULONG message, MPARAM mp1, MPARAM mp2) {
    switch (message) {
      case HM_DISPLAY_HELP: return DisplayHelp(SHORT1FROMMP(mp1));
      case HM_EXT_HELP: return ExtendedHelp();
      case HM_HELP_INDEX: return Index();
      case HM_HELP_CONTENTS: return Contents();
      case HM_KEYS_HELP: return KeysHelp();
      case HM_SET_ACTIVE_WINDOW: activeWindow_ = LONGFROMMP(mp1); return 0;
      case HM_DISMISS_WINDOW:
        if (window_) window_->hide();
        return 0;
      case HM_SET_HELP_WINDOW_TITLE:
        title_ = mp1 != nullptr ? static_cast<const char*>(mp1) : "";
        if (window_) window_->setWindowTitle(QtPlainText(title_));
        return 0;
      case HM_SET_SHOW_PANEL_ID:
        showPanelId_ = LONGFROMMP(mp1) == CMIC_TOGGLE_PANEL_ID ? !showPanelId_ : LONGFROMMP(mp1) == CMIC_SHOW_PANEL_ID;
        return 0;
      case HM_REPLACE_USING_HELP: usingHelpPanel_ = SHORT1FROMMP(mp1); return 0;
      default: return 0;
    }
  }

  // F1 or a help button in `window` with the focus on `controls` (the ids
  // from the focused control outwards).
  ULONG HelpFor(QWidget* window, const std::vector<ULONG>& controls) {
    const TableEntry* entry = nullptr;
    for (QWidget* candidate = window; candidate != nullptr && entry == nullptr; candidate = internal::OwnerOf(candidate))
      entry = Entry(WindowId(candidate));
    if (entry == nullptr) return Failed(HMERR_HELPITEM_NOT_FOUND);
    for (ULONG control : controls)
      for (const auto& [item, panel] : entry->items)
        if (item == control) return Checked(DisplayHelp(panel));
    const ULONG control = controls.empty() ? 0 : controls.front();
    if (Notify(HM_HELPSUBITEM_NOT_FOUND, MPFROMLONG(control)) != 0) return 0;
    if (entry->extendedPanel == 0) {
      Notify(HM_EXT_HELP_UNDEFINED, MPVOID);
      return HMERR_HELPITEM_NOT_FOUND;
    }
    return Checked(DisplayHelp(entry->extendedPanel));
  }

  ULONG DisplayHelp(USHORT panelId) {
    if (panelId == 0) return UsingHelp();
    const HelpPanel* panel = library_.Find(panelId);
    if (panel == nullptr) return HMERR_PANEL_NOT_FOUND;
    Window().ShowPanel(*panel, showPanelId_);
    return 0;
  }

 private:
  const TableEntry* Entry(ULONG windowId) const {
    if (windowId == 0) return nullptr;
    for (const TableEntry& entry : table_)
      if (entry.window == windowId) return &entry;
    return nullptr;
  }

  HWND NotifiedWindow() const {
    if (activeWindow_ != NULLHANDLE) return activeWindow_;
    for (const QPointer<QWidget>& window : associated)
      if (window) return WinHandleOf(window);
    return NULLHANDLE;
  }

  MRESULT Notify(ULONG message, MPARAM mp1) { return WinSendMsg(NotifiedWindow(), message, mp1, MPVOID); }

  ULONG Failed(ULONG error) {
    Notify(HM_ERROR, MPFROMLONG(error));
    return error;
  }
  ULONG Checked(ULONG result) { return result == 0 ? 0 : Failed(result); }

  ULONG ExtendedHelp() {
    QWidget* window = WidgetOf(NotifiedWindow());
    for (QWidget* candidate = window; candidate != nullptr; candidate = internal::OwnerOf(candidate)) {
      const TableEntry* entry = Entry(WindowId(candidate));
      if (entry == nullptr) continue;
      if (entry->extendedPanel == 0) break;
      return DisplayHelp(entry->extendedPanel);
    }
    return HMERR_HELPITEM_NOT_FOUND;
  }

  ULONG Index() {
    for (const HelpPanel& panel : library_.panels)
      if (!panel.indexTerms.empty()) {
        Window().ShowIndex();
        return 0;
      }
    return HMERR_INDEX_NOT_FOUND;
  }

  ULONG Contents() {
    for (const HelpPanel& panel : library_.panels)
      if (panel.level > 0) {
        Window().ShowContents();
        return 0;
      }
    return HMERR_CONTENT_NOT_FOUND;
  }

  ULONG KeysHelp() {
    USHORT panel = static_cast<USHORT>(Notify(HM_QUERY_KEYS_HELP, MPVOID));
    if (panel == 0) panel = library_.keysPanel;
    if (panel == 0) return HMERR_HELPITEM_NOT_FOUND;
    return DisplayHelp(panel);
  }

  ULONG UsingHelp() {
    if (usingHelpPanel_ != 0 && usingHelpPanel_ != 0xFFFF) {
      if (const HelpPanel* panel = library_.Find(usingHelpPanel_)) {
        Window().ShowPanel(*panel, showPanelId_);
        return 0;
      }
    }
    Window().ShowUsingHelp();
    return 0;
  }

  // Made on first use; while a modal dialog is up it belongs to that
  // dialog, so that it takes input at all.
  HelpWindow& Window() {
    QWidget* modal = QApplication::activeModalWidget();
    if (window_ && window_->parentWidget() != modal) {
      delete window_.data();
    }
    if (!window_) {
      window_ = new HelpWindow(*this, modal);
      window_->setWindowTitle(QtPlainText(title_));
    }
    return *window_;
  }

  HelpLibrary library_;
  std::vector<TableEntry> table_;
  std::string title_;
  bool showPanelId_;
  USHORT usingHelpPanel_ = 0;
  HWND activeWindow_ = NULLHANDLE;
  QPointer<HelpWindow> window_;
};

std::map<HWND, std::unique_ptr<HelpInstance>> instances;

HelpInstance* InstanceOf(HWND handle) {
  auto found = instances.find(handle);
  return found == instances.end() ? nullptr : found->second.get();
}

// --- The help window --------------------------------------------------------------------

HelpWindow::HelpWindow(HelpInstance& instance, QWidget* parent)
    : QWidget(parent, Qt::Window), instance_(instance) {
  setObjectName(QStringLiteral("help"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("views"));
  contents_ = new QTreeView(this);
  contents_->setObjectName(QStringLiteral("contents"));
  contents_->setHeaderHidden(true);
  contents_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  contents_->setModel(&contentsModel_);
  index_ = new QListView(this);
  index_->setObjectName(QStringLiteral("index"));
  index_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  index_->setModel(&indexModel_);
  panelView_ = new QTextBrowser(this);
  panelView_->setObjectName(QStringLiteral("panel"));
  panelView_->setOpenLinks(false);
  tabs_->addTab(contents_, QStringLiteral("Contents"));
  tabs_->addTab(index_, QStringLiteral("Index"));
  tabs_->addTab(panelView_, QString());
  layout->addWidget(tabs_);
  FillContents();
  FillIndex();

  auto open = [this](const QModelIndex& index) {
    const QVariant panel = index.data(kPanelRole);
    if (panel.isValid()) instance_.DisplayHelp(static_cast<USHORT>(panel.toUInt()));
  };
  connect(contents_, &QAbstractItemView::activated, this, open);
  connect(index_, &QAbstractItemView::activated, this, open);
  connect(panelView_, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& link) { instance_.DisplayHelp(static_cast<USHORT>(link.toString().toUInt())); });
}

void HelpWindow::FillContents() {
  std::vector<QStandardItem*> parents{contentsModel_.invisibleRootItem()};
  for (const HelpPanel& panel : instance_.Library().panels) {
    if (panel.level <= 0) continue;
    auto* item = new QStandardItem(QtPlainText(panel.title));
    item->setData(panel.id, kPanelRole);
    const size_t depth = std::min<size_t>(static_cast<size_t>(panel.level), parents.size());
    parents.resize(depth);
    parents.back()->appendRow(item);
    parents.push_back(item);
  }
  contents_->expandAll();
}

void HelpWindow::FillIndex() {
  struct Term {
    QString text;
    USHORT panel;
  };
  std::vector<Term> terms;
  for (const HelpPanel& panel : instance_.Library().panels)
    for (const std::string& term : panel.indexTerms) terms.push_back({QtPlainText(term), panel.id});
  std::stable_sort(terms.begin(), terms.end(),
                   [](const Term& a, const Term& b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
  for (size_t i = 0; i < terms.size(); ++i) {
    const bool shared = (i > 0 && terms[i - 1].text == terms[i].text) ||
                        (i + 1 < terms.size() && terms[i + 1].text == terms[i].text);
    QString text = terms[i].text;
    if (shared) text += QStringLiteral(" - ") + QtPlainText(instance_.Library().Find(terms[i].panel)->title);
    auto* item = new QStandardItem(text);
    item->setData(terms[i].panel, kPanelRole);
    indexModel_.appendRow(item);
  }
}

void HelpWindow::Present(int tab, HelpView view) {
  view_ = view;
  tabs_->setCurrentIndex(tab);
  show();
  raise();
  activateWindow();
}

void HelpWindow::ShowContents() { Present(0, HelpView::Contents); }

void HelpWindow::ShowIndex() { Present(1, HelpView::Index); }

void HelpWindow::ShowPanel(const HelpPanel& panel, bool showId) {
  panel_ = panel.id;
  panelView_->setHtml(QString::fromStdString(ToHtml(panel)));
  panelView_->setProperty("panel", static_cast<uint>(panel.id));
  QString label = QtPlainText(panel.title);
  if (showId) label = QString::number(panel.id) + QStringLiteral(" - ") + label;
  tabs_->setTabText(2, label);
  Present(2, HelpView::Panel);
}

void HelpWindow::ShowUsingHelp() {
  panel_ = 0;
  panelView_->setHtml(QString::fromLatin1(kUsingHelpText));
  panelView_->setProperty("panel", 0u);
  tabs_->setTabText(2, QStringLiteral("Using help"));
  Present(2, HelpView::UsingHelp);
}

// --- F1 ---------------------------------------------------------------------------------------

class HelpKeyFilter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr && watched->isWidgetType()) target = static_cast<QWidget*>(watched);
    if (target == nullptr) return false;
    if (internal::HelpInstanceFor(target) == NULLHANDLE) return false;
    RequestHelp(target);
    return true;
  }
};

QPointer<HelpKeyFilter> keyFilter;

void WatchHelpKey() {
  if (keyFilter) return;
  keyFilter = new HelpKeyFilter;
  qApp->installEventFilter(keyFilter);
}

// The window a menu belongs to: the window of its first non-menu parent.
QWidget* WindowOfMenu(QMenu* menu) {
  QWidget* owner = menu;
  while (qobject_cast<QMenu*>(owner) != nullptr) owner = owner->parentWidget();
  return owner != nullptr ? owner->window() : nullptr;
}

ULONG ActionId(const QAction* action) {
  if (action == nullptr) return 0;
  bool isNumber = false;
  const ULONG id = action->objectName().toULong(&isNumber);
  return isNumber ? id : 0;
}

bool CopyTable(PHELPTABLE table, std::vector<TableEntry>& entries) {
  for (; table != nullptr && table->idAppWindow != 0; ++table) {
    TableEntry entry{table->idAppWindow, {}, table->idExtPanel};
    if (PHELPSUBTABLE sub = table->phstHelpSubTable) {
      const USHORT size = sub[0];
      if (size < HELPSUBITEMSIZE) return false;
      for (const HELPSUBTABLE* item = sub + 1; item[0] != 0; item += size) entry.items.emplace_back(item[0], item[1]);
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace

// --- Lookup from windows ---------------------------------------------------------------------

namespace internal {

HWND HelpInstanceFor(QWidget* window) {
  for (QWidget* widget = window; widget != nullptr; widget = widget->parentWidget()) {
    const QVariant help = widget->property(kHelpProperty);
    if (help.isValid() && InstanceOf(help.toUInt()) != nullptr) return help.toUInt();
  }
  return NULLHANDLE;
}

}  // namespace internal

BOOL RequestHelp(QWidget* widget) {
  if (widget == nullptr) return FALSE;
  QWidget* window = nullptr;
  std::vector<ULONG> controls;
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    window = WindowOfMenu(menu);
    if (ULONG id = ActionId(menu->activeAction())) controls.push_back(id);
  } else {
    window = widget->window();
    for (QWidget* control = widget; control != nullptr && control != window; control = control->parentWidget())
      if (ULONG id = WindowId(control)) controls.push_back(id);
  }
  HelpInstance* instance = InstanceOf(internal::HelpInstanceFor(window));
  if (instance == nullptr) return FALSE;
  return instance->HelpFor(window, controls) == 0 ? TRUE : FALSE;
}

HelpWindowState QueryHelpWindow(HWND helpInstance) {
  HelpInstance* instance = InstanceOf(helpInstance);
  return instance != nullptr ? instance->State() : HelpWindowState{};
}

}  // namespace os2::pm

// --- The calls ----------------------------------------------------------------------------------

HWND WinCreateHelpInstance(HAB, PHELPINIT init) {
  using namespace os2::pm;
  if (init == nullptr) return NULLHANDLE;
  init->ulReturnCode = 0;
  if (!internal::OnMainThread()) {
    init->ulReturnCode = HMERR_HELP_INSTANCE_UNDEFINE;
    return NULLHANDLE;
  }
  std::vector<TableEntry> table;
  if (!CopyTable(init->phtHelpTable, table)) {
    init->ulReturnCode = HMERR_INVALID_HELPSUBITEM_SIZE;
    return NULLHANDLE;
  }
  HelpLibrary library;
  HelpLibraryError error;
  const char* name = init->pszHelpLibraryName != nullptr ? init->pszHelpLibraryName : "";
  if (ULONG rc = LoadHelpLibrary(name, library, error)) {
    if (rc == HMERR_INVALID_LIB_FILE)
      std::fprintf(stderr, "help library %s, line %d: %s\n", name, error.line, error.reason.c_str());
    init->ulReturnCode = rc;
    return NULLHANDLE;
  }
  auto instance = std::make_unique<HelpInstance>(std::move(library), std::move(table),
                                                 init->pszHelpWindowTitle != nullptr ? init->pszHelpWindowTitle : "Help",
                                                 (init->fShowPanelId & CMIC_SHOW_PANEL_ID) != 0);
  HelpInstance* raw = instance.get();
  const HWND handle = internal::RegisterObjectHandle(
      [raw](ULONG message, MPARAM mp1, MPARAM mp2) { return raw->Request(message, mp1, mp2); });
  instance->handle = handle;
  instances[handle] = std::move(instance);
  WatchHelpKey();
  return handle;
}

BOOL WinDestroyHelpInstance(HWND helpInstance) {
  using namespace os2::pm;
  HelpInstance* instance = InstanceOf(helpInstance);
  if (instance == nullptr) return FALSE;
  for (const QPointer<QWidget>& window : instance->associated)
    if (window && window->property(kHelpProperty).toUInt() == helpInstance) window->setProperty(kHelpProperty, QVariant());
  internal::ReleaseHandle(helpInstance);
  instances.erase(helpInstance);
  return TRUE;
}

BOOL WinAssociateHelpInstance(HWND helpInstance, HWND appWindow) {
  using namespace os2::pm;
  QWidget* window = WidgetOf(appWindow);
  if (window == nullptr) return FALSE;
  if (helpInstance == NULLHANDLE) {
    window->setProperty(kHelpProperty, QVariant());
    return TRUE;
  }
  HelpInstance* instance = InstanceOf(helpInstance);
  if (instance == nullptr) return FALSE;
  window->setProperty(kHelpProperty, helpInstance);
  instance->associated.emplace_back(window);
  return TRUE;
}

HWND WinQueryHelpInstance(HWND appWindow) {
  return os2::pm::internal::HelpInstanceFor(os2::pm::WidgetOf(appWindow));
}
