// KSObjMan, the object manager: a desktop object (WPAbstract) that shows,
// changes, saves and deletes the objects dropped on it, and M_KSObjMan, its
// metaclass. Each instance keeps an icon directory, a save directory and
// the last position of its selector window (ObjectManagerData), saved
// under the class key "KSObjMan".
//
// The class is built by KSObjManNewClass (class_creation.cpp) and lives in
// WDOBJCLS.DLL; code outside the module reaches the new methods through
// their names (manager_calls.h), as SOM bindings would.
#pragma once

#include "wps/drag.h"
#include "wps/wpabstract.h"

namespace wdobjcls {

inline constexpr char kClassName[] = "KSObjMan";
inline constexpr char kMetaclassName[] = "M_KSObjMan";
inline constexpr char kStateKey[] = "KSObjMan";
inline constexpr ULONG kIconPathKey = 25863;
inline constexpr ULONG kSavePathKey = 25864;
inline constexpr ULONG kSelectorPositionKey = 25865;
inline constexpr ULONG kSelectorMenu = 25863;
inline constexpr ULONG kSelectorView = 25864;  // also the menu item
inline constexpr ULONG kClassIcon = 300;
inline constexpr ULONG kPathsDialog = 4400;
inline constexpr ULONG kManagerDialog = 4100;
inline constexpr ULONG kClassHelpPanel = 4001;
inline constexpr ULONG kPathsHelpPanel = 4400;
inline constexpr ULONG kDirectoryLength = 259;  // stored directories are cut to this

struct ObjectManagerData {
  char iconDirectory[CCHMAXPATH];
  char saveDirectory[CCHMAXPATH];
  SWP selectorPosition;
};

class KSObjMan;

// The settings page's block, from the object's memory.
struct PathsPageData {
  USHORT cb;
  KSObjMan* object;
  char saveDirectory[CCHMAXPATH];  // as the page opened
  char iconDirectory[CCHMAXPATH];
};

// The object manager dialog's creation data.
struct ManagerDialogParams {
  USHORT cb;
  WPObject* target;
  WPObject* manager;
};

// The class-wide values (filled by wpclsInitData; the texts below are the
// fallbacks when a string cannot be loaded).
struct ClassValues {
  HMODULE module = 0;
  char classTitle[260] = "";
  char iconPathKeyword[24] = "ICONPATH";
  char savePathKeyword[24] = "SAVEPATH";
  char pageName[32] = "Paths";
  char helpLibrary[32] = "wdobjcls.hlp";
  char selectorTitle[32] = "Object Selector";
  char messageTitle[80] = "";
};
ClassValues& Values();

class KSObjMan : public WPAbstract {
 public:
  // New methods, in release order.
  ULONG QueryIconPath(ULONG size, PSZ buffer);
  ULONG QuerySavePath(ULONG size, PSZ buffer);
  ULONG QuerySelTreePos(SWP* position);
  ULONG SetIconPath(PCSZ text);
  ULONG SetSavePath(PCSZ text);
  ULONG SetSelTreePos(const SWP* position);
  ULONG AddPathsPage(HWND notebook);

  MRESULT wpDragOver(HWND container, PDRAGINFO dragInfo) override;
  MRESULT wpDrop(HWND container, PDRAGINFO dragInfo, PDRAGITEM dragItem) override;
  ULONG wpFilterPopupMenu(ULONG flags, HWND container, BOOL multiSelect) override;
  void wpInitData() override;
  void wpUnInitData() override;
  BOOL wpAddSettingsPages(HWND notebook) override;
  BOOL wpModifyPopupMenu(HWND menu, HWND container, ULONG position) override;
  BOOL wpMenuItemSelected(HWND frame, ULONG itemId) override;
  BOOL wpMenuItemHelpSelected(ULONG itemId) override;
  HWND wpOpen(HWND container, ULONG view, ULONG param) override;
  BOOL wpSetup(PCSZ setupString) override;
  BOOL wpSaveState() override;
  BOOL wpRestoreState(ULONG reserved) override;

  ObjectManagerData data{};  // zero until wpInitData
};

class M_KSObjMan : public M_WPAbstract {
 public:
  HMODULE clsQueryModuleHandle();

  void wpclsInitData() override;
  void wpclsUnInitData() override;
  PSZ wpclsQueryTitle() override;
  ULONG wpclsQueryIconData(PICONINFO iconInfo) override;
  BOOL wpclsQueryDefaultHelp(ULONG* helpPanel, PSZ helpLibrary) override;
  ULONG wpclsQueryDefaultView() override;
};

// What the module's windows install when a window session runs: the modal
// object manager dialog (answers its result) and the selector window
// (answers its frame). Without them (os2ctl, objman) no view opens and
// wpDrop only asks the parent. The module exports the setter as
// "KSObjManSetViewHooks" (kViewHooksEntry) for the code that runs views.
using ManagerDialogRunner = ULONG (*)(const ManagerDialogParams& params);
using SelectorOpener = HWND (*)(KSObjMan* manager);
inline constexpr char kViewHooksEntry[] = "KSObjManSetViewHooks";
using SetViewHooks = void (*)(ManagerDialogRunner runner, SelectorOpener opener);

}  // namespace wdobjcls
