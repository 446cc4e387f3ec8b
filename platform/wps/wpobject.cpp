#include "wpobject.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dos/dos.h"
#include "help_display.h"
#include "icon_maker.h"
#include "object_table.h"
#include "pm/pmbase.h"
#include "pm/pointers.h"
#include "setup_string.h"
#include "wpfolder.h"

namespace {

constexpr const char* kClassKey = WPObject::kSaveKey;
enum Key : ULONG {
  kTitle = WPObject::kTitleKey,
  kStyle,
  kObjectId,
  kContainer,
  kDefaultView,
  kConcurrentView,
  kMinWindow,
  kButtonAppearance,
  kHelpPanel,
  kHelpLibrary,
  kIconFormat,
  kIconFile,
  kIconResource,
  kIconModule,
  kIconData,
};
static_assert(kIconData == WPObject::kIconDataKey);

// Copies text into a caller's buffer the OS/2 way: cut to fit, terminated.
void CopyOut(const std::string& text, PSZ buffer, ULONG size) {
  if (!buffer || size == 0) return;
  std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

bool IsObjectIdText(std::string_view text) {
  return text.size() > 2 && text.front() == '<' && text.back() == '>';
}

}  // namespace

WPObject::WPObject() = default;
WPObject::~WPObject() { DropIcon(); }

// --- Life cycle ------------------------------------------------------------------------

void WPObject::wpInitData() {
  title_.clear();
  style_ = 0;
  objectId_.clear();
  defaultView_ = OPEN_DEFAULT;
  ccView_ = CCVIEW_DEFAULT;
  minWindow_ = MINWIN_DEFAULT;
  buttonAppearance_ = BUTTON_DEFAULT;
  helpPanel_ = 0;
  helpLibrary_.clear();
  DropIcon();
  iconFormat_ = 0;
  iconFile_.clear();
  iconResource_ = 0;
  iconModule_.clear();
  iconData_.clear();
  if (auto* meta = dynamic_cast<M_WPObject*>(somGetClass())) style_ = meta->wpclsQueryStyle();
}

void WPObject::wpUnInitData() {}

static std::string UpperWord(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

static ULONG ParseNumber(const std::string& text) { return static_cast<ULONG>(std::strtoul(text.c_str(), nullptr, 0)); }

BOOL WPObject::wpSetup(PCSZ setupString) {
  if (!setupString) return TRUE;
  ULONG style = style_;
  for (const os2::wps::SetupSetting& setting : os2::wps::ParseSetupString(setupString)) {
    const std::string& key = setting.key;
    const std::string& value = setting.value;
    const std::string word = UpperWord(value);
    bool handled = true;
    if (key == "TITLE") {
      if (!value.empty()) wpSetTitle(value.c_str());
    } else if (key == "OBJECTID") {
      if (IsObjectIdText(value)) wpSetObjectID(value.c_str());
    } else if (key == "CCVIEW") {
      ccView_ = word == "YES" ? CCVIEW_ON : word == "NO" ? CCVIEW_OFF : CCVIEW_DEFAULT;
    } else if (key == "MINWIN") {
      minWindow_ = word == "HIDE" ? MINWIN_HIDDEN : word == "VIEWER" ? MINWIN_VIEWER
                   : word == "DESKTOP" ? MINWIN_DESKTOP : MINWIN_DEFAULT;
    } else if (key == "HIDEBUTTON") {
      buttonAppearance_ = word == "YES" ? BUTTON_HIDE : word == "NO" ? BUTTON_MINIMIZE : BUTTON_DEFAULT;
    } else if (key == "HELPLIBRARY") {
      helpLibrary_ = value;
    } else if (key == "HELPPANEL") {
      helpPanel_ = ParseNumber(value);
    } else if (key == "DEFAULTVIEW") {
      defaultView_ = word == "SETTINGS" ? OPEN_SETTINGS : word == "RUNNING" ? OPEN_RUNNING
                     : word == "ICON" || word == "CONTENTS" ? OPEN_CONTENTS : word == "TREE" ? OPEN_TREE
                     : word == "DETAILS" ? OPEN_DETAILS : word == "DEFAULT" ? OPEN_DEFAULT : ParseNumber(value);
    } else if (key == "ICONFILE") {
      DropIcon();
      iconFormat_ = value.empty() ? 0 : ICON_FILE;
      iconFile_ = value;
    } else if (key == "ICONRESOURCE") {
      std::size_t comma = value.find(',');
      if (comma == std::string::npos) continue;
      DropIcon();
      iconFormat_ = ICON_RESOURCE;
      iconResource_ = ParseNumber(value.substr(0, comma));
      iconModule_ = value.substr(comma + 1);
      iconModuleHandle_ = 0;
    } else {
      handled = false;
    }
    if (handled) continue;
    for (const os2::wps::StyleKeyword& style_keyword : os2::wps::StyleKeywords()) {
      if (key != style_keyword.key) continue;
      std::optional<bool> on = os2::wps::YesNo(value);
      if (on) style = *on ? style | style_keyword.bits : style & ~style_keyword.bits;
    }
  }
  style_ = style;
  return wpSaveImmediate();
}

BOOL WPObject::wpScanSetupString(PCSZ setupString, PCSZ key, PSZ value, ULONG* valueLength) {
  if (!setupString || !key) return FALSE;
  std::optional<std::string> found = os2::wps::FindSetupValue(setupString, key);
  if (!found) return FALSE;
  if (value && valueLength) CopyOut(*found, value, *valueLength);
  if (valueLength) *valueLength = static_cast<ULONG>(found->size() + 1);
  return TRUE;
}

BOOL WPObject::wpSaveState() {
  wpSaveString(kClassKey, kTitle, title_.c_str());
  wpSaveLong(kClassKey, kStyle, style_);
  if (!objectId_.empty()) wpSaveString(kClassKey, kObjectId, objectId_.c_str());
  if (container_) wpSaveLong(kClassKey, kContainer, container_);
  wpSaveLong(kClassKey, kDefaultView, defaultView_);
  wpSaveLong(kClassKey, kConcurrentView, ccView_);
  wpSaveLong(kClassKey, kMinWindow, minWindow_);
  wpSaveLong(kClassKey, kButtonAppearance, buttonAppearance_);
  wpSaveLong(kClassKey, kHelpPanel, helpPanel_);
  if (!helpLibrary_.empty()) wpSaveString(kClassKey, kHelpLibrary, helpLibrary_.c_str());
  wpSaveLong(kClassKey, kIconFormat, iconFormat_);
  if (!iconFile_.empty()) wpSaveString(kClassKey, kIconFile, iconFile_.c_str());
  if (iconFormat_ == ICON_RESOURCE) {
    wpSaveLong(kClassKey, kIconResource, iconResource_);
    wpSaveString(kClassKey, kIconModule, iconModule_.c_str());
  }
  if (!iconData_.empty()) wpSaveData(kClassKey, kIconData, iconData_.data(), static_cast<ULONG>(iconData_.size()));
  return TRUE;
}

std::string WPObject::RestoredText(PCSZ classKey, ULONG key) {
  ULONG length = 0;
  if (!wpRestoreString(classKey, key, nullptr, &length) || length == 0) return {};
  std::string text(length, '\0');
  wpRestoreString(classKey, key, text.data(), &length);
  text.resize(std::strlen(text.c_str()));
  return text;
}

BOOL WPObject::wpRestoreState(ULONG) {
  title_ = RestoredText(kClassKey, kTitle);
  wpRestoreLong(kClassKey, kStyle, &style_);
  objectId_ = RestoredText(kClassKey, kObjectId);
  wpRestoreLong(kClassKey, kContainer, &container_);
  wpRestoreLong(kClassKey, kDefaultView, &defaultView_);
  wpRestoreLong(kClassKey, kConcurrentView, &ccView_);
  wpRestoreLong(kClassKey, kMinWindow, &minWindow_);
  wpRestoreLong(kClassKey, kButtonAppearance, &buttonAppearance_);
  wpRestoreLong(kClassKey, kHelpPanel, &helpPanel_);
  helpLibrary_ = RestoredText(kClassKey, kHelpLibrary);
  wpRestoreLong(kClassKey, kIconFormat, &iconFormat_);
  iconFile_ = RestoredText(kClassKey, kIconFile);
  wpRestoreLong(kClassKey, kIconResource, &iconResource_);
  iconModule_ = RestoredText(kClassKey, kIconModule);
  ULONG length = 0;
  iconData_.clear();
  if (wpRestoreData(kClassKey, kIconData, nullptr, &length) && length) {
    iconData_.resize(length);
    wpRestoreData(kClassKey, kIconData, iconData_.data(), &length);
  }
  return TRUE;
}

BOOL WPObject::wpSaveImmediate() {
  if (holdSaves_ > 0 || saving_) return TRUE;
  saving_ = std::make_unique<ObjectRecord>();
  saving_->className = somGetClassName();
  wpSaveState();
  Bytes record = os2::wps::EncodeObjectRecord(*saving_);
  saving_.reset();
  if (record == lastRecord_) return TRUE;
  if (WriteRecord(record) != NO_ERROR) return FALSE;
  lastRecord_ = std::move(record);
  return TRUE;
}

BOOL WPObject::wpSaveDeferred() { return wpSaveImmediate(); }

BOOL WPObject::wpFree() {
  if (style_ & OBJSTYLE_NODELETE) {
    os2::pm::SetLastError(PMERR_INVALID_OBJECT);
    return FALSE;
  }
  // Whether the ID names this object can only be told while its storage
  // exists; afterwards the ID would stay behind, naming nothing.
  const bool ownsId = !objectId_.empty() && os2::wps::ObjectOfId(objectId_) == handle_;
  if (RemoveStorage() != NO_ERROR) return FALSE;
  if (ownsId) os2::wps::RemoveObjectId(objectId_);
  wpUnInitData();
  os2::wps::ForgetObject(this);
  return TRUE;
}

// --- Saved values -------------------------------------------------------------------------

BOOL WPObject::wpSaveData(PCSZ classKey, ULONG key, const void* data, ULONG length) {
  if (!saving_ || !classKey || (length && !data) || length > 65535) return FALSE;
  const auto* bytes = static_cast<const std::byte*>(data);
  saving_->values[{classKey, key}] = Bytes(bytes, bytes + length);
  return TRUE;
}

BOOL WPObject::wpSaveString(PCSZ classKey, ULONG key, PCSZ text) {
  if (!text) text = "";
  return wpSaveData(classKey, key, text, static_cast<ULONG>(std::strlen(text) + 1));
}

BOOL WPObject::wpSaveLong(PCSZ classKey, ULONG key, ULONG value) { return wpSaveData(classKey, key, &value, 4); }

BOOL WPObject::wpRestoreData(PCSZ classKey, ULONG key, void* buffer, ULONG* length) {
  if (!restoring_ || !classKey || !length) return FALSE;
  auto it = restoring_->values.find({classKey, key});
  if (it == restoring_->values.end()) return FALSE;
  const Bytes& value = it->second;
  if (!buffer) {
    *length = static_cast<ULONG>(value.size());
    return TRUE;
  }
  if (*length < value.size()) return FALSE;
  std::memcpy(buffer, value.data(), value.size());
  *length = static_cast<ULONG>(value.size());
  return TRUE;
}

BOOL WPObject::wpRestoreString(PCSZ classKey, ULONG key, PSZ buffer, ULONG* length) {
  if (!restoring_ || !classKey || !length) return FALSE;
  auto it = restoring_->values.find({classKey, key});
  if (it == restoring_->values.end()) return FALSE;
  std::string text(reinterpret_cast<const char*>(it->second.data()), it->second.size());
  text.resize(std::strlen(text.c_str()));
  if (!buffer) {
    *length = static_cast<ULONG>(text.size() + 1);
    return TRUE;
  }
  CopyOut(text, buffer, *length);
  *length = static_cast<ULONG>(std::min<std::size_t>(text.size() + 1, *length));
  return TRUE;
}

BOOL WPObject::wpRestoreLong(PCSZ classKey, ULONG key, ULONG* value) {
  ULONG length = 4;
  ULONG read = 0;
  if (!value || !wpRestoreData(classKey, key, &read, &length) || length != 4) return FALSE;
  *value = read;
  return TRUE;
}

// --- Memory -------------------------------------------------------------------------------

PBYTE WPObject::wpAllocMem(ULONG bytes, ULONG* rc) {
  auto block = std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[bytes ? bytes : 1]());
  if (rc) *rc = block ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
  if (!block) return nullptr;
  memory_.push_back(std::move(block));
  return memory_.back().get();
}

BOOL WPObject::wpFreeMem(PBYTE block) {
  auto it = std::find_if(memory_.begin(), memory_.end(), [block](const auto& b) { return b.get() == block; });
  if (it == memory_.end()) return FALSE;
  memory_.erase(it);
  return TRUE;
}

// --- Identity -------------------------------------------------------------------------------

PSZ WPObject::wpQueryTitle() { return title_.data(); }

BOOL WPObject::wpSetTitle(PCSZ title) {
  if (!title) return FALSE;
  title_ = title;
  return wpSaveImmediate();
}

ULONG WPObject::wpQueryStyle() { return style_; }

BOOL WPObject::wpSetStyle(ULONG style) {
  style_ = style;
  return wpSaveImmediate();
}

PSZ WPObject::wpQueryObjectID() {
  if (objectId_.empty()) return nullptr;
  answer_ = objectId_;
  return answer_.data();
}

BOOL WPObject::wpSetObjectID(PCSZ objectId) {
  if (!objectId || !IsObjectIdText(objectId)) return FALSE;
  if (objectId_ == objectId) return TRUE;
  if (handle_) {
    // The check and the write under one lock: two processes cannot both take an ID.
    os2::wps::StoreLock lock;
    if (lock.Take() != NO_ERROR) return FALSE;
    HOBJECT holder = os2::wps::ObjectOfId(objectId);
    if (holder && holder != handle_) return FALSE;
    if (os2::wps::WriteObjectId(objectId, handle_) != NO_ERROR) return FALSE;
    if (!objectId_.empty() && os2::wps::ObjectOfId(objectId_) == handle_) os2::wps::RemoveObjectId(objectId_);
  }
  objectId_ = objectId;  // without a handle yet: written when the object is stored
  return wpSaveImmediate();
}

HOBJECT WPObject::wpQueryHandle() { return handle_; }

WPFolder* WPObject::wpQueryContainer() {
  HOBJECT folder = ContainerHandle();
  if (!folder) return nullptr;
  auto* container = dynamic_cast<WPFolder*>(os2::wps::WakeObject(folder));
  if (container) container->wpLockObject();
  return container;
}

BOOL WPObject::wpLockObject() {
  ++lockCount_;
  return TRUE;
}

BOOL WPObject::wpUnlockObject() {
  if (lockCount_ == 0) return FALSE;
  --lockCount_;
  return TRUE;
}

BOOL WPObject::wpIsLocked() { return lockCount_ > 0; }

// --- Views, icons, help ------------------------------------------------------------------------

ULONG WPObject::wpQueryDefaultView() {
  if (defaultView_ != OPEN_DEFAULT) return defaultView_;
  auto* meta = dynamic_cast<M_WPObject*>(somGetClass());
  return meta ? meta->wpclsQueryDefaultView() : OPEN_SETTINGS;
}

BOOL WPObject::wpSetDefaultView(ULONG view) {
  defaultView_ = view;
  return wpSaveImmediate();
}

ULONG WPObject::wpQueryConcurrentView() { return ccView_; }
BOOL WPObject::wpSetConcurrentView(ULONG ccView) {
  ccView_ = ccView;
  return wpSaveImmediate();
}
ULONG WPObject::wpQueryMinWindow() { return minWindow_; }
BOOL WPObject::wpSetMinWindow(ULONG minWindow) {
  minWindow_ = minWindow;
  return wpSaveImmediate();
}
ULONG WPObject::wpQueryButtonAppearance() { return buttonAppearance_; }
BOOL WPObject::wpSetButtonAppearance(ULONG appearance) {
  buttonAppearance_ = appearance;
  return wpSaveImmediate();
}

BOOL WPObject::wpQueryDefaultHelp(ULONG* helpPanel, PSZ helpLibrary) {
  if (helpPanel_ == 0 && helpLibrary_.empty()) {
    auto* meta = dynamic_cast<M_WPObject*>(somGetClass());
    return meta ? meta->wpclsQueryDefaultHelp(helpPanel, helpLibrary) : FALSE;
  }
  if (helpPanel) *helpPanel = helpPanel_;
  CopyOut(helpLibrary_, helpLibrary, CCHMAXPATH);
  return TRUE;
}

BOOL WPObject::wpSetDefaultHelp(PCSZ helpLibrary, ULONG helpPanel) {
  helpLibrary_ = helpLibrary ? helpLibrary : "";
  helpPanel_ = helpPanel;
  return wpSaveImmediate();
}

// A bare ICONINFO learns the format and the size needed; the file name or
// data would not fit behind it.
static bool StartIconAnswer(PICONINFO iconInfo, ULONG size, ULONG format, bool& tailFits) {
  if (iconInfo->cb < size && iconInfo->cb != sizeof(ICONINFO)) return false;
  tailFits = iconInfo->cb >= size;
  *iconInfo = ICONINFO{};
  iconInfo->cb = size;
  iconInfo->fFormat = format;
  return true;
}

ULONG WPObject::IconFileAnswer(PICONINFO iconInfo, const std::string& file) {
  ULONG size = static_cast<ULONG>(sizeof(ICONINFO) + file.size() + 1);
  bool tailFits = false;
  if (!iconInfo) return size;
  if (!StartIconAnswer(iconInfo, size, ICON_FILE, tailFits)) return 0;
  if (!tailFits) return size;
  auto* tail = reinterpret_cast<char*>(iconInfo) + sizeof(ICONINFO);
  std::memcpy(tail, file.c_str(), file.size() + 1);
  iconInfo->pszFileName = tail;
  return size;
}

ULONG WPObject::wpQueryIconData(PICONINFO iconInfo) {
  ULONG format = iconFormat_;
  if (format == 0 && !iconData_.empty()) format = ICON_DATA;
  if (format == ICON_FILE) return IconFileAnswer(iconInfo, iconFile_);
  ULONG extra = format == ICON_DATA ? static_cast<ULONG>(iconData_.size()) : 0;
  ULONG size = sizeof(ICONINFO) + extra;
  if (format == 0) {
    auto* meta = dynamic_cast<M_WPObject*>(somGetClass());
    if (meta) return meta->wpclsQueryIconData(iconInfo);
  }
  if (!iconInfo) return size;
  bool tailFits = false;
  if (!StartIconAnswer(iconInfo, size, format, tailFits)) return 0;
  auto* tail = reinterpret_cast<char*>(iconInfo) + sizeof(ICONINFO);
  switch (format) {
    case ICON_RESOURCE: {
      // The module must be loadable for its handle to mean anything.
      if (!iconModuleHandle_ && !iconModule_.empty()) {
        char failure[CCHMAXPATH];
        if (DosLoadModule(failure, sizeof failure, iconModule_, &iconModuleHandle_) != NO_ERROR)
          iconModuleHandle_ = 0;
      }
      iconInfo->hmod = iconModuleHandle_;
      iconInfo->resid = iconResource_;
      break;
    }
    case ICON_DATA:
      if (!tailFits) break;
      std::memcpy(tail, iconData_.data(), iconData_.size());
      iconInfo->cbIconData = static_cast<ULONG>(iconData_.size());
      iconInfo->pIconData = tail;
      break;
    default: break;
  }
  return size;
}

BOOL WPObject::wpSetIconData(const ICONINFO* iconInfo) {
  if (!iconInfo) return FALSE;
  DropIcon();  // made again from the new data when next asked for
  iconFormat_ = 0;
  iconFile_.clear();
  iconModule_.clear();
  iconModuleHandle_ = 0;
  iconResource_ = 0;
  iconData_.clear();
  switch (iconInfo->fFormat) {
    case ICON_FILE:
      if (!iconInfo->pszFileName) return FALSE;
      iconFormat_ = ICON_FILE;
      iconFile_ = iconInfo->pszFileName;
      break;
    case ICON_RESOURCE: {
      char name[CCHMAXPATH] = {};
      if (DosQueryModuleName(iconInfo->hmod, sizeof name, name) != NO_ERROR) return FALSE;
      iconFormat_ = ICON_RESOURCE;
      iconModule_ = name;
      iconModuleHandle_ = iconInfo->hmod;
      iconResource_ = iconInfo->resid;
      break;
    }
    case ICON_DATA: {
      if (!iconInfo->pIconData && iconInfo->cbIconData) return FALSE;
      auto* bytes = static_cast<const std::byte*>(iconInfo->pIconData);
      iconFormat_ = ICON_DATA;
      iconData_.assign(bytes, bytes + iconInfo->cbIconData);
      break;
    }
    case ICON_CLEAR: break;
    default: return FALSE;
  }
  return wpSaveImmediate();
}

HPOINTER WPObject::wpQueryIcon() {
  if (!icon_) icon_ = os2::wps::MakeObjectIcon(this);
  return icon_;
}

void WPObject::DropIcon() {
  if (icon_) WinDestroyPointer(icon_);
  icon_ = 0;
}

// --- Open views and use lists ---------------------------------------------------------------

HWND WPObject::wpOpen(HWND, ULONG, ULONG) { return 0; }  // no window layer opens views yet

HWND WPObject::wpViewObject(HWND container, ULONG view, ULONG param) {
  if (view == OPEN_DEFAULT) view = wpQueryDefaultView();
  for (PUSEITEM item : useList_) {
    if (item->type != USAGE_OPENVIEW) continue;
    auto* viewItem = reinterpret_cast<PVIEWITEM>(item + 1);
    if (viewItem->view == view && (wpQueryConcurrentView() != CCVIEW_ON)) return viewItem->handle;
  }
  return wpOpen(container, view, param);
}

BOOL WPObject::wpSwitchTo(ULONG view) {
  for (PUSEITEM item : useList_) {
    if (item->type != USAGE_OPENVIEW) continue;
    if (reinterpret_cast<PVIEWITEM>(item + 1)->view == view) return TRUE;
  }
  return FALSE;
}

BOOL WPObject::wpAddToObjUseList(PUSEITEM useItem) {
  if (!useItem || std::find(useList_.begin(), useList_.end(), useItem) != useList_.end()) return FALSE;
  if (!useList_.empty()) useList_.back()->pNext = useItem;
  useItem->pNext = nullptr;
  useList_.push_back(useItem);
  return TRUE;
}

BOOL WPObject::wpDeleteFromObjUseList(PUSEITEM useItem) {
  auto it = std::find(useList_.begin(), useList_.end(), useItem);
  if (it == useList_.end()) return FALSE;
  useList_.erase(it);
  for (std::size_t i = 0; i < useList_.size(); ++i)
    useList_[i]->pNext = i + 1 < useList_.size() ? useList_[i + 1] : nullptr;
  viewTitles_.erase(useItem->type == USAGE_OPENVIEW ? reinterpret_cast<PVIEWITEM>(useItem + 1)->handle : 0);
  return TRUE;
}

PUSEITEM WPObject::wpFindUseItem(ULONG type, PUSEITEM current) {
  auto it = useList_.begin();
  if (current) {
    it = std::find(useList_.begin(), useList_.end(), current);
    if (it == useList_.end()) return nullptr;
    ++it;
  }
  for (; it != useList_.end(); ++it)
    if ((*it)->type == type) return *it;
  return nullptr;
}

BOOL WPObject::wpRegisterView(HWND frame, PCSZ viewTitle) {
  if (!frame) return FALSE;
  viewTitles_[frame] = viewTitle ? viewTitle : "";
  return TRUE;
}

// --- Settings, menus, help, drag and drop -------------------------------------------------------

BOOL WPObject::wpAddSettingsPages(HWND) { return TRUE; }

ULONG WPObject::wpInsertSettingsPage(HWND, const PAGEINFO* page) {
  if (!page) return 0;
  SettingsPage kept{*page, page->pszName ? page->pszName : "",
                    page->pszHelpLibraryName ? page->pszHelpLibraryName : ""};
  pages_.push_back(std::move(kept));
  pages_.back().info.pszName = pages_.back().name.data();
  pages_.back().info.pszHelpLibraryName = pages_.back().helpLibrary.data();
  return static_cast<ULONG>(pages_.size());  // page ids count from 1
}

ULONG WPObject::wpFilterPopupMenu(ULONG flags, HWND, BOOL) { return flags; }

BOOL WPObject::wpModifyPopupMenu(HWND, HWND, ULONG) { return TRUE; }

BOOL WPObject::wpInsertPopupMenuItems(HWND menu, ULONG position, HMODULE module, ULONG menuId, ULONG subMenuId) {
  menus_.push_back({menu, position, module, menuId, subMenuId});
  return TRUE;
}

BOOL WPObject::wpMenuItemSelected(HWND, ULONG) { return FALSE; }

BOOL WPObject::wpMenuItemHelpSelected(ULONG) { return FALSE; }

BOOL WPObject::wpDisplayHelp(ULONG helpPanel, PCSZ helpLibrary) {
  lastHelp_ = {helpPanel, helpLibrary ? helpLibrary : ""};
  return os2::wps::DisplayHelp(lastHelp_.panel, lastHelp_.library);
}

MRESULT WPObject::wpDragOver(HWND, PDRAGINFO) { return (static_cast<MRESULT>(DO_UNKNOWN) << 16) | DOR_NEVERDROP; }

MRESULT WPObject::wpDrop(HWND, PDRAGINFO, PDRAGITEM) { return 0; }

void WPObject::ClearWindowData() {
  pages_.clear();
  menus_.clear();
  lastHelp_ = {};
}

// --- Metaclass ------------------------------------------------------------------------------------

PSZ M_WPObject::wpclsQueryTitle() {
  if (title_.empty()) title_ = somGetName();
  return title_.data();
}

ULONG M_WPObject::wpclsQueryIconData(PICONINFO iconInfo) {
  if (iconInfo) {
    *iconInfo = ICONINFO{};
    iconInfo->fFormat = ICON_RESOURCE;
  }
  return sizeof(ICONINFO);
}

BOOL M_WPObject::wpclsQueryDefaultHelp(ULONG* helpPanel, PSZ helpLibrary) {
  if (helpPanel) *helpPanel = 0;
  CopyOut("", helpLibrary, CCHMAXPATH);
  return FALSE;
}

WPObject* M_WPObject::wpclsNew(PCSZ title, PCSZ setupString, WPFolder* folder, BOOL lock) {
  WPObject* object = os2::wps::CreateObject(this, title ? title : "", setupString ? setupString : "", folder);
  if (object && lock) object->wpLockObject();
  return object;
}

void M_WPObject::somClassReady() { wpclsInitData(); }
