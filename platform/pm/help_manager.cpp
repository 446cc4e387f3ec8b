// The help manager: help instances, their help tables, the requests sent to
// them and F1; what the help window shows is help_window.h.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "pm/help_library.h"
#include "pm/help_window.h"
#include "pm/pm_internal.h"

namespace os2::pm {

using internal::HelpWindow;

namespace {

constexpr const char* kHelpProperty = "os2.help";

struct TableEntry {
  USHORT window = 0;
  std::vector<std::pair<USHORT, USHORT>> items;  // control -> panel
  USHORT extendedPanel = 0;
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
      case HM_DISPLAY_HELP:
        // Panels have numbers only; a library of this format names none.
        if (LONGFROMMP(mp2) == HM_PANELNAME) return HMERR_PANEL_NOT_FOUND;
        return DisplayHelp(SHORT1FROMMP(mp1));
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
      case HM_SET_HELP_LIBRARY_NAME: return ReplaceLibrary(static_cast<const char*>(mp1));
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

  // Another library for the same table; the old one stays when the new one
  // cannot be read.
  ULONG ReplaceLibrary(const char* name) {
    HelpLibrary library;
    HelpLibraryError error;
    if (ULONG rc = LoadHelpLibrary(name != nullptr ? name : "", library, error)) return rc;
    library_ = std::move(library);
    delete window_.data();
    return 0;
  }

  // Made on first use. Shown while a modal dialog is up, it is modal itself,
  // or it could take no input at all; else it leaves every window usable.
  HelpWindow& Window() {
    if (!window_) {
      window_ = new HelpWindow(library_, [this](USHORT panel) { DisplayHelp(panel); });
      window_->setWindowTitle(QtPlainText(title_));
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != window_) {
      const Qt::WindowModality wanted = modal != nullptr ? Qt::ApplicationModal : Qt::NonModal;
      if (window_->windowModality() != wanted) {
        window_->hide();
        window_->setWindowModality(wanted);
      }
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

void DestroyHelpInstances() {
  std::vector<HWND> handles;
  for (const auto& [handle, instance] : instances) handles.push_back(handle);
  for (HWND handle : handles) WinDestroyHelpInstance(handle);
  delete keyFilter.data();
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

namespace os2::pm {
namespace {

// What every new instance needs of its request: the main thread and a
// help table that reads; else ulReturnCode says why.
bool AcceptRequest(HELPINIT& init, std::vector<TableEntry>& table) {
  init.ulReturnCode = 0;
  if (!internal::OnMainThread()) {
    init.ulReturnCode = HMERR_HELP_INSTANCE_UNDEFINE;
    return false;
  }
  if (!CopyTable(init.phtHelpTable, table)) {
    init.ulReturnCode = HMERR_INVALID_HELPSUBITEM_SIZE;
    return false;
  }
  return true;
}

HWND MakeInstance(HelpLibrary library, std::vector<TableEntry> table, const HELPINIT& init) {
  auto instance = std::make_unique<HelpInstance>(std::move(library), std::move(table),
                                                 init.pszHelpWindowTitle != nullptr ? init.pszHelpWindowTitle : "Help",
                                                 (init.fShowPanelId & CMIC_SHOW_PANEL_ID) != 0);
  HelpInstance* raw = instance.get();
  const HWND handle = internal::RegisterObjectHandle(
      [raw](ULONG message, MPARAM mp1, MPARAM mp2) { return raw->Request(message, mp1, mp2); });
  instance->handle = handle;
  instances[handle] = std::move(instance);
  WatchHelpKey();
  return handle;
}

}  // namespace

HWND CreateHelpInstanceFor(HelpLibrary library, PHELPINIT init) {
  std::vector<TableEntry> table;
  if (init == nullptr || !AcceptRequest(*init, table)) return NULLHANDLE;
  return MakeInstance(std::move(library), std::move(table), *init);
}

}  // namespace os2::pm

// --- The calls ----------------------------------------------------------------------------------

HWND WinCreateHelpInstance(HAB, PHELPINIT init) {
  using namespace os2::pm;
  std::vector<TableEntry> table;
  if (init == nullptr || !AcceptRequest(*init, table)) return NULLHANDLE;
  HelpLibrary library;
  HelpLibraryError error;
  const char* name = init->pszHelpLibraryName != nullptr ? init->pszHelpLibraryName : "";
  if (ULONG rc = LoadHelpLibrary(name, library, error)) {
    if (rc == HMERR_INVALID_LIB_FILE)
      std::fprintf(stderr, "help library %s, line %d: %s\n", name, error.line, error.reason.c_str());
    init->ulReturnCode = rc;
    return NULLHANDLE;
  }
  return MakeInstance(std::move(library), std::move(table), *init);
}

BOOL WinDestroyHelpInstance(HWND helpInstance) {
  using namespace os2::pm;
  if (!internal::OnMainThread()) return FALSE;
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
  if (!internal::OnMainThread()) return FALSE;
  QWidget* window = WidgetOf(appWindow);
  if (window == nullptr) return FALSE;
  HelpInstance* instance = nullptr;
  if (helpInstance != NULLHANDLE && (instance = InstanceOf(helpInstance)) == nullptr) return FALSE;
  // A window belongs to one instance at a time.
  for (auto& [handle, other] : instances)
    std::erase_if(other->associated, [window](const QPointer<QWidget>& each) { return !each || each == window; });
  if (instance == nullptr) {
    window->setProperty(kHelpProperty, QVariant());
    return TRUE;
  }
  window->setProperty(kHelpProperty, helpInstance);
  instance->associated.emplace_back(window);
  return TRUE;
}

HWND WinQueryHelpInstance(HWND appWindow) {
  if (!os2::pm::internal::OnMainThread()) return NULLHANDLE;
  return os2::pm::internal::HelpInstanceFor(os2::pm::WidgetOf(appWindow));
}
