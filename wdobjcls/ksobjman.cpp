// The methods of KSObjMan and M_KSObjMan. Each implementation starts with
// its trace line, then follows the shell's protocol: its own work, and the
// parent's method (called through the parent's class) where the shell
// expects it.
#include "ksobjman.h"

#include <cstring>

#include "common/suite_profile.h"
#include "dos/dos.h"
#include "interaction.h"
#include "manager_strings.h"
#include "pm/pmbase.h"
#include "pm/session.h"
#include "trace.h"
#include "windows/manager_dialog.h"
#include "windows/paths_page.h"
#include "windows/pm_interaction.h"
#include "windows/selector_window.h"

namespace wdobjcls {
// Set through KSObjManSetViewHooks; null: the module's own windows, when a
// window session is open.
ManagerDialogRunner dialogRunner = nullptr;
SelectorOpener selectorOpener = nullptr;

namespace {

// The field needs kDirectoryLength + 1 bytes. Null text clears it, longer text is cut, and the
// result is the length actually stored.
ULONG CopyDirectory(char* field, PCSZ text) {
  std::strncpy(field, text ? text : "", kDirectoryLength);
  // strncpy writes no closing zero when the text fills the whole length.
  field[kDirectoryLength] = '\0';
  return static_cast<ULONG>(std::strlen(field));
}

// Returns the full length even when the copy is cut: for "C:\OS2" and size 4 the buffer gets "C:\"
// and the result is 6. A call with size 0 or a null buffer therefore just asks for the length; the
// caller needs one byte more than that.
ULONG QueryDirectory(const char* field, ULONG size, PSZ buffer) {
  if (size && buffer) {
    std::strncpy(buffer, field, size - 1);
    buffer[size - 1] = '\0';
  }
  return static_cast<ULONG>(std::strlen(field));
}

// Page 4400 for the notebook of the desktop view (its PageMaker).
QWidget* MakePathsPage(void* createParams, QWidget* parent) {
  return CreatePathsPage(static_cast<PathsPageData*>(createParams), parent);
}

// "C:\" for the boot drive.
std::string BootDriveRoot() {
  // Stands if the query writes nothing: 'A' + 3 - 1 is 'C'.
  ULONG drive = 3;
  DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive);
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}

// A result of 0 from the reader counts as no stored path and brings in the fallback. The closing
// zero is set in either case.
void ReadDefaultDirectory(ULONG (*read)(ULONG, char*), char* field, const std::string& fallback) {
  if (read(CCHMAXPATH, field) == 0) CopyDirectory(field, fallback.c_str());
  field[CCHMAXPATH - 1] = '\0';
}

// A keyword of the setup string applied to the instance and, when it has
// a value, to the suite profile as the new default.
void ApplyDirectoryKeyword(KSObjMan* self, PCSZ setup, PCSZ keyword, PSZ value, ULONG size,
                           ULONG (KSObjMan::*set)(PCSZ), void (*remember)(PCSZ)) {
  // Goes in as the size of the buffer, and is set afresh for each keyword because the scan
  // receives its address.
  ULONG length = size;
  if (!self->wpScanSetupString(setup, keyword, value, &length)) return;
  (self->*set)(value);
  // An empty value clears the directory of this object but leaves the suite's default alone.
  if (value[0]) remember(value);
}

}  // namespace


// --- New methods ------------------------------------------------------------------------

ULONG KSObjMan::QueryIconPath(ULONG size, PSZ buffer) {
  OM_METHOD_DEBUG("OM_QueryIconPath");
  return QueryDirectory(data.iconDirectory, size, buffer);
}

ULONG KSObjMan::QuerySavePath(ULONG size, PSZ buffer) {
  OM_METHOD_DEBUG("OM_QuerySavePath");
  return QueryDirectory(data.saveDirectory, size, buffer);
}

ULONG KSObjMan::QuerySelTreePos(SWP* position) {
  OM_METHOD_DEBUG("OM_QuerySelTreePos");
  if (position) *position = data.selectorPosition;
  return 0;
}

// The object is saved at once, so a new path does not wait for a later save. The returned length
// is that of the stored text, after any cut.
ULONG KSObjMan::SetIconPath(PCSZ text) {
  OM_METHOD_DEBUG("OM_SetIconPath");
  ULONG length = CopyDirectory(data.iconDirectory, text);
  wpSaveImmediate();
  return length;
}

ULONG KSObjMan::SetSavePath(PCSZ text) {
  OM_METHOD_DEBUG("OM_SetSavePath");
  ULONG length = CopyDirectory(data.saveDirectory, text);
  wpSaveImmediate();
  return length;
}

ULONG KSObjMan::SetSelTreePos(const SWP* position) {
  OM_METHOD_DEBUG("OM_SetSelTreePos");
  // A null position changes nothing, but the object is still saved.
  if (position) data.selectorPosition = *position;
  wpSaveImmediate();
  return 0;
}

// Returns 0 when memory runs out, else the result of the insertion. The block is not freed here,
// because the page needs it later: it reaches MakePathsPage as the create parameters.
ULONG KSObjMan::AddPathsPage(HWND notebook) {
  OM_METHOD_DEBUG("OM_AddPathsPage");
  ULONG rc = 0;
  auto* page = reinterpret_cast<PathsPageData*>(wpAllocMem(sizeof(PathsPageData), &rc));
  if (!page) return 0;
  std::memset(page, 0, sizeof(PathsPageData));
  // Covers only the fields ahead of saveDirectory, although the whole structure was allocated and
  // cleared.
  page->cb = static_cast<USHORT>(offsetof(PathsPageData, saveDirectory));
  page->object = this;
  PAGEINFO info;
  // Carries a function that makes a widget instead of a window procedure, so the caller must cast
  // it back to exactly the type of MakePathsPage.
  info.pfnwp = reinterpret_cast<void*>(&MakePathsPage);  // the window layer's page maker
  info.resid = Values().module;
  info.pCreateParams = page;
  info.dlgid = static_cast<USHORT>(kPathsDialog);
  info.usPageStyleFlags = BKA_MAJOR;
  info.usPageInsertFlags = BKA_LAST;
  info.pszName = Values().pageName;
  info.idDefaultHelpPanel = static_cast<USHORT>(kPathsHelpPanel);
  info.pszHelpLibraryName = Values().helpLibrary;
  return wpInsertSettingsPage(notebook, &info);
}

// --- Overrides ----------------------------------------------------------------------------

MRESULT KSObjMan::wpDragOver(HWND, PDRAGINFO dragInfo) {
  OM_METHOD_DEBUG("OM_wpDragOver");
  // Assumes a drop is possible until an item says otherwise. No items at all, an unreadable item
  // or one that is not a shell object refuses the whole drag, since wpDrop treats the item id as
  // an object's record.
  USHORT answer = DOR_DROP;
  ULONG count = DrgQueryDragitemCount(dragInfo);
  if (count == 0) answer = DOR_NEVERDROP;
  for (ULONG index = 0; index < count; ++index) {
    DRAGITEM item;
    if (!DrgQueryDragitem(dragInfo, sizeof item, &item, index) || !DrgVerifyRMF(&item, "DRM_OBJECT", "DRF_OBJECT")) {
      answer = DOR_NEVERDROP;
      break;
    }
  }
  // The operation goes in the high 16 bits and the answer in the low 16 bits, the layout of an
  // MRESULT made from two shorts.
  return (static_cast<MRESULT>(DO_UNKNOWN) << 16) | answer;
}

MRESULT KSObjMan::wpDrop(HWND container, PDRAGINFO dragInfo, PDRAGITEM dragItem) {
  OM_METHOD_DEBUG("OM_wpDrop");
  // An installed hook wins. Without one the module's own dialog is used only while a window
  // session is open; otherwise the drop goes straight to the parent.
  ManagerDialogRunner runner = dialogRunner;
  if (!runner && os2::pm::WindowSessionOpen()) runner = &RunManagerDialog;
  if (dragItem && dragItem->ulItemID && runner) {
    // The item id is a pointer to the dropped object's record, hence the test for zero before this
    // and the test of the resulting object after it.
    ManagerDialogParams params{static_cast<USHORT>(sizeof(ManagerDialogParams)),
                               OBJECT_FROM_PREC(reinterpret_cast<const void*>(dragItem->ulItemID)), this};
    if (params.target) runner(params);
  }
  // The parent gets the drop in every case, whether or not a dialog ran, and its answer is
  // returned.
  return WPAbstract::wpDrop(container, dragInfo, dragItem);
}

ULONG KSObjMan::wpFilterPopupMenu(ULONG flags, HWND container, BOOL multiSelect) {
  OM_METHOD_DEBUG("OM_wpFilterPopupMenu");
  return WPAbstract::wpFilterPopupMenu(flags, container, multiSelect);
}

// The parent comes first, then the defaults. The shell restores saved state after this method, so
// stored values replace what is set here.
void KSObjMan::wpInitData() {
  OM_METHOD_DEBUG("OM_wpInitData");
  WPAbstract::wpInitData();
  std::string root = BootDriveRoot();
  ReadDefaultDirectory(&common::ReadSavePath, data.saveDirectory, root);
  ReadDefaultDirectory(&common::ReadIconPath, data.iconDirectory, root);
  data.selectorPosition = SWP{};
}

void KSObjMan::wpUnInitData() {
  OM_METHOD_DEBUG("OM_wpUnInitData");
  WPAbstract::wpUnInitData();
}

BOOL KSObjMan::wpAddSettingsPages(HWND notebook) {
  OM_METHOD_DEBUG("OM_wpAddSettingsPages");
  // The parent's pages go in first, so the paths page, inserted with BKA_LAST, lands behind them.
  // It is added even if the parent reports failure, but TRUE needs both to succeed.
  BOOL parent = WPAbstract::wpAddSettingsPages(notebook);
  ULONG page = AddPathsPage(notebook);
  return parent && page ? TRUE : FALSE;
}

BOOL KSObjMan::wpModifyPopupMenu(HWND menu, HWND container, ULONG position) {
  OM_METHOD_DEBUG("OM_wpModifyPopupMenu");
  wpInsertPopupMenuItems(menu, 0, Values().module, kSelectorMenu, 1);
  return WPAbstract::wpModifyPopupMenu(menu, container, position);
}

BOOL KSObjMan::wpMenuItemSelected(HWND frame, ULONG itemId) {
  OM_METHOD_DEBUG("OM_wpMenuItemSelected");
  if (itemId != kSelectorView) return WPAbstract::wpMenuItemSelected(frame, itemId);
  // Goes through the shell's view handling instead of opening directly; a new view then arrives at
  // wpOpen with kSelectorView.
  wpViewObject(0, kSelectorView, 0);
  return TRUE;
}

BOOL KSObjMan::wpMenuItemHelpSelected(ULONG itemId) {
  OM_METHOD_DEBUG("OM_wpMenuItemHelpSelected");
  if (itemId != kSelectorView) return WPAbstract::wpMenuItemHelpSelected(itemId);
  return wpDisplayHelp(kClassHelpPanel, Values().helpLibrary);
}

// Handles only the selector view. A result of 0 does not always mean failure: it also comes back
// when an open selector was brought forward, as well as when no window session is open.
HWND KSObjMan::wpOpen(HWND container, ULONG view, ULONG param) {
  OM_METHOD_DEBUG("OM_wpOpen");
  if (view != kSelectorView) return WPAbstract::wpOpen(container, view, param);
  // With a hook installed, the shell's own list of views decides whether one is already open, and
  // no window session is required.
  if (selectorOpener) return wpSwitchTo(kSelectorView) ? 0 : selectorOpener(this);
  if (!os2::pm::WindowSessionOpen()) return 0;
  if (SwitchToSelector(this)) return 0;
  return OpenSelector(this);
}

BOOL KSObjMan::wpSetup(PCSZ setupString) {
  OM_METHOD_DEBUG("OM_wpSetup");
  if (!setupString) return WPAbstract::wpSetup(setupString);
  // A value is part of the setup string, so a buffer as long as the string plus its closing zero
  // holds any of them.
  ULONG size = static_cast<ULONG>(std::strlen(setupString)) + 1;
  ULONG rc = 0;
  PSZ value = reinterpret_cast<PSZ>(wpAllocMem(size, &rc));
  // If memory runs out, the two keywords are skipped, but the parent still gets the string.
  if (value && *setupString) {
    // The keywords are texts loaded by wpclsInitData, so the class must be initialised before this
    // scan can find them.
    ApplyDirectoryKeyword(this, setupString, Values().iconPathKeyword, value, size, &KSObjMan::SetIconPath,
                          &common::WriteIconPath);
    ApplyDirectoryKeyword(this, setupString, Values().savePathKeyword, value, size, &KSObjMan::SetSavePath,
                          &common::WriteSavePath);
  }
  if (value) wpFreeMem(reinterpret_cast<PBYTE>(value));
  return WPAbstract::wpSetup(setupString);
}

// Keys and data sizes must match those in wpRestoreState, or saved objects lose their settings.
BOOL KSObjMan::wpSaveState() {
  OM_METHOD_DEBUG("OM_wpSaveState");
  wpSaveString(kStateKey, kIconPathKey, data.iconDirectory);
  wpSaveString(kStateKey, kSavePathKey, data.saveDirectory);
  wpSaveData(kStateKey, kSelectorPositionKey, &data.selectorPosition, sizeof(SWP));
  return WPAbstract::wpSaveState();
}

BOOL KSObjMan::wpRestoreState(ULONG reserved) {
  OM_METHOD_DEBUG("OM_wpRestoreState");
  ULONG length = CCHMAXPATH;
  wpRestoreString(kStateKey, kIconPathKey, data.iconDirectory, &length);
  // The length is passed by address and may come back changed, so it is set again before each
  // call.
  length = CCHMAXPATH;
  wpRestoreString(kStateKey, kSavePathKey, data.saveDirectory, &length);
  length = sizeof(SWP);
  wpRestoreData(kStateKey, kSelectorPositionKey, &data.selectorPosition, &length);
  // Makes sure that both paths end within their fields, whatever was stored.
  data.iconDirectory[CCHMAXPATH - 1] = '\0';
  data.saveDirectory[CCHMAXPATH - 1] = '\0';
  return WPAbstract::wpRestoreState(reserved);
}

// --- Metaclass ----------------------------------------------------------------------------

HMODULE M_KSObjMan::clsQueryModuleHandle() {
  OMM_METHOD_DEBUG("OMM_clsQueryModuleHandle");
  ClassValues& values = Values();
  if (values.module) return values.module;
  std::string file = SOMClassMgrObject ? SOMClassMgrObject->somLocateClassFile(kClassName, 1, 2) : std::string();
  HMODULE module = 0;
  // The order of the tests matters: an empty file name is never passed to DosQueryModuleHandle.
  if (file.empty() || DosQueryModuleHandle(file, &module) != NO_ERROR || module == 0) {
    Message box;
    box.text = values.messageTitle;
    box.caption = "Failed to load module";
    box.icon = BoxIcon::Information;
    CurrentInteraction().ShowMessage(box);
    return 0;
  }
  values.module = module;
  SetStringModule(module);
  return module;
}

void M_KSObjMan::wpclsInitData() {
  OMM_METHOD_DEBUG("OMM_wpclsInitData");
  ClassValues& values = Values();
  // Comes before clsQueryModuleHandle, which may already have to show a message through
  // CurrentInteraction().
  UseWindowsWhenOpen();
  HMODULE module = clsQueryModuleHandle();
  // Loaded before the parent's initialisation, so a wpclsQueryTitle call made during it finds the
  // title instead of filling in the class name.
  WinLoadString(0, module, kStrClassTitle, sizeof values.classTitle, values.classTitle);
  M_WPAbstract::wpclsInitData();
  WinLoadString(0, module, kStrClassTitle, sizeof values.classTitle, values.classTitle);
  // These texts serve the instances, for example in wpSetup and AddPathsPage. sizeof gives the
  // room available only as long as the members are arrays; for a pointer it would give the
  // pointer's size.
  WinLoadString(0, module, kStrIconPathKeyword, sizeof values.iconPathKeyword, values.iconPathKeyword);
  WinLoadString(0, module, kStrSavePathKeyword, sizeof values.savePathKeyword, values.savePathKeyword);
  WinLoadString(0, module, kStrPageName, sizeof values.pageName, values.pageName);
  WinLoadString(0, module, kStrHelpLibrary, sizeof values.helpLibrary, values.helpLibrary);
  WinLoadString(0, module, kStrSelectorTitle, sizeof values.selectorTitle, values.selectorTitle);
  WinLoadString(0, module, kStrMessageTitle, sizeof values.messageTitle, values.messageTitle);
}

void M_KSObjMan::wpclsUnInitData() {
  OMM_METHOD_DEBUG("OMM_wpclsUnInitData");
  M_WPAbstract::wpclsUnInitData();
}

PSZ M_KSObjMan::wpclsQueryTitle() {
  OMM_METHOD_DEBUG("OMM_wpclsQueryTitle");
  ClassValues& values = Values();
  // If no title could be loaded, the class name is written into the shared buffer and stays there.
  // The caller gets a pointer to that buffer and must not free it.
  if (!values.classTitle[0]) std::strcpy(values.classTitle, kClassName);
  return values.classTitle;
}

// Names the icon by module and resource id instead of loading it. With a null pointer the call
// only tells the size needed.
ULONG M_KSObjMan::wpclsQueryIconData(PICONINFO iconInfo) {
  OMM_METHOD_DEBUG("OMM_wpclsQueryIconData");
  if (iconInfo) {
    iconInfo->fFormat = ICON_RESOURCE;
    iconInfo->hmod = clsQueryModuleHandle();
    iconInfo->resid = kClassIcon;
  }
  return sizeof(ICONINFO);
}

BOOL M_KSObjMan::wpclsQueryDefaultHelp(ULONG* helpPanel, PSZ helpLibrary) {
  OMM_METHOD_DEBUG("OMM_wpclsQueryDefaultHelp");
  if (helpPanel) *helpPanel = kClassHelpPanel;
  // No size is passed, so the caller's buffer must have room for the whole library name.
  if (helpLibrary) std::strcpy(helpLibrary, Values().helpLibrary);
  return TRUE;
}

ULONG M_KSObjMan::wpclsQueryDefaultView() {
  OMM_METHOD_DEBUG("OMM_wpclsQueryDefaultView");
  // Makes the selector the view that opens by default, which wpOpen then handles itself.
  return kSelectorView;
}

}  // namespace wdobjcls

// The hooks are shared by all objects of the class and read at each drop or opening, so a change
// takes effect with the next one. Both are replaced together: passing null for one removes that
// hook.
extern "C" __attribute__((visibility("default"))) void KSObjManSetViewHooks(wdobjcls::ManagerDialogRunner runner,
                                                                           wdobjcls::SelectorOpener opener) {
  wdobjcls::dialogRunner = runner;
  wdobjcls::selectorOpener = opener;
}
