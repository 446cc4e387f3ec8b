// WPObject, the root of the shell's class library, and its metaclass.
//
// An object lives in storage (object_store.h) and is "awake" in a process
// while a C++ object stands for it (object_table.h keeps them). Its state is
// written back through wpSaveState: every method that changes something
// asks for a save (wpSaveImmediate), which collects what wpSaveState of
// every class in the chain hands to wpSaveString / wpSaveData / wpSaveLong
// and writes that record in one piece. Waking runs wpInitData, then
// wpRestoreState, which reads the same values back (wpRestoreString ...).
//
// Method names, arguments and results are those of OS/2's class library;
// strings the object answers (wpQueryTitle, wpQueryObjectID) stay valid
// until the object's next change. Window-related methods keep data a
// window layer shows: the use list and views, the settings pages inserted
// (wpInsertSettingsPage), the menus a popup menu gets
// (wpInsertPopupMenuItems), the last help asked for (wpDisplayHelp).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "object_store.h"
#include "som.h"
#include "wptypes.h"

class WPFolder;

class WPObject : public SOMObject {
 public:
  using Bytes = os2::wps::Bytes;
  using ObjectRecord = os2::wps::ObjectRecord;

  // Where WPObject's own values are saved (file-system objects keep the
  // title and the icon data in their own attributes instead).
  static constexpr char kSaveKey[] = "WPObject";
  static constexpr ULONG kTitleKey = 1;
  static constexpr ULONG kIconDataKey = 15;

  WPObject();
  ~WPObject() override;

  // --- Life cycle ---
  virtual void wpInitData();
  virtual void wpUnInitData();
  // Applies the settings it knows and saves. A class handles its own
  // keywords first, then returns its parent's wpSetup (WPObject's saves).
  virtual BOOL wpSetup(PCSZ setupString);
  // Finds KEY=value; in a setup string (key case ignored). With a buffer,
  // copies the value (cut to *valueLength - 1) and sets *valueLength to the
  // value's length + 1; without one only sets the length. FALSE when absent.
  BOOL wpScanSetupString(PCSZ setupString, PCSZ key, PSZ value, ULONG* valueLength);
  virtual BOOL wpSaveState();
  virtual BOOL wpRestoreState(ULONG reserved);
  BOOL wpSaveImmediate();  // collects wpSaveState and writes the record now
  BOOL wpSaveDeferred();   // the same here: there is no lazy writer
  // Destroys the object and its storage. FALSE for OBJSTYLE_NODELETE, or
  // when the drive refuses (a read-only file). The object is gone after TRUE.
  virtual BOOL wpFree();

  // --- Saved values of the current save / restore ---
  BOOL wpSaveString(PCSZ classKey, ULONG key, PCSZ text);
  BOOL wpSaveData(PCSZ classKey, ULONG key, const void* data, ULONG length);
  BOOL wpSaveLong(PCSZ classKey, ULONG key, ULONG value);
  // With a null buffer only *length is set (text with its zero byte).
  BOOL wpRestoreString(PCSZ classKey, ULONG key, PSZ buffer, ULONG* length);
  BOOL wpRestoreData(PCSZ classKey, ULONG key, void* buffer, ULONG* length);
  BOOL wpRestoreLong(PCSZ classKey, ULONG key, ULONG* value);

  // --- Memory owned by the object (freed with it) ---
  PBYTE wpAllocMem(ULONG bytes, ULONG* rc);
  BOOL wpFreeMem(PBYTE block);

  // --- Identity ---
  virtual PSZ wpQueryTitle();
  virtual BOOL wpSetTitle(PCSZ title);
  virtual ULONG wpQueryStyle();
  virtual BOOL wpSetStyle(ULONG style);
  PSZ wpQueryObjectID();  // null when it has none
  // "<...>" only; an ID another object holds is refused (FALSE).
  BOOL wpSetObjectID(PCSZ objectId);
  HOBJECT wpQueryHandle();
  WPFolder* wpQueryContainer();  // locked for the caller; null for none
  BOOL wpLockObject();
  BOOL wpUnlockObject();
  BOOL wpIsLocked();

  // --- Views, icons, help ---
  virtual ULONG wpQueryDefaultView();
  virtual BOOL wpSetDefaultView(ULONG view);
  ULONG wpQueryConcurrentView();
  BOOL wpSetConcurrentView(ULONG ccView);
  ULONG wpQueryMinWindow();
  BOOL wpSetMinWindow(ULONG minWindow);
  ULONG wpQueryButtonAppearance();
  BOOL wpSetButtonAppearance(ULONG appearance);
  virtual BOOL wpQueryDefaultHelp(ULONG* helpPanel, PSZ helpLibrary);  // library: CCHMAXPATH
  virtual BOOL wpSetDefaultHelp(PCSZ helpLibrary, ULONG helpPanel);
  // Without a record: the size a record with its file name or data needs.
  // A record of only sizeof(ICONINFO) bytes gets the format and that size
  // in cb, but no file name or data (they would not fit).
  virtual ULONG wpQueryIconData(PICONINFO iconInfo);
  virtual BOOL wpSetIconData(const ICONINFO* iconInfo);
  // The object's icon pointer (pm/pointers.h), made when first asked for by
  // the window layer's icon maker (icon_maker.h) and owned by the object
  // until its icon data changes; 0 without a window layer.
  HPOINTER wpQueryIcon();

  // --- Open views and use lists ---
  virtual HWND wpOpen(HWND container, ULONG view, ULONG param);
  HWND wpViewObject(HWND container, ULONG view, ULONG param);
  BOOL wpSwitchTo(ULONG view);
  BOOL wpAddToObjUseList(PUSEITEM useItem);
  BOOL wpDeleteFromObjUseList(PUSEITEM useItem);
  PUSEITEM wpFindUseItem(ULONG type, PUSEITEM current);
  BOOL wpRegisterView(HWND frame, PCSZ viewTitle);

  // --- Settings, menus, help, drag and drop ---
  virtual BOOL wpAddSettingsPages(HWND notebook);
  ULONG wpInsertSettingsPage(HWND notebook, const PAGEINFO* page);
  virtual ULONG wpFilterPopupMenu(ULONG flags, HWND container, BOOL multiSelect);
  virtual BOOL wpModifyPopupMenu(HWND menu, HWND container, ULONG position);
  BOOL wpInsertPopupMenuItems(HWND menu, ULONG position, HMODULE module, ULONG menuId, ULONG subMenuId);
  virtual BOOL wpMenuItemSelected(HWND frame, ULONG itemId);
  virtual BOOL wpMenuItemHelpSelected(ULONG itemId);
  BOOL wpDisplayHelp(ULONG helpPanel, PCSZ helpLibrary);
  virtual MRESULT wpDragOver(HWND container, PDRAGINFO dragInfo);
  virtual MRESULT wpDrop(HWND container, PDRAGINFO dragInfo, PDRAGITEM dragItem);

  // Into another folder (object_moves.cpp). A file-system object takes its
  // file or directory along, with attributes and EAs; an abstract one
  // changes folder content lists. NOMOVE, NOCOPY and NOLINK refuse; so does
  // a folder put into itself or below itself. Failures leave the last error.
  BOOL wpMoveObject(WPFolder* folder);
  WPObject* wpCopyObject(WPFolder* folder, BOOL lock);  // the copy has no object ID
  WPObject* wpCreateShadowObject(WPFolder* folder, BOOL lock);  // a shadow of a shadow links the original

  // --- For the window layer (not OS/2 methods) ---
  struct SettingsPage {
    PAGEINFO info;
    std::string name, helpLibrary;
  };
  struct MenuInsertion {
    HWND menu;
    ULONG position;
    HMODULE module;
    ULONG menuId, subMenuId;
  };
  struct HelpRequest {
    ULONG panel = 0;
    std::string library;
  };
  const std::vector<SettingsPage>& SettingsPages() const { return pages_; }
  const std::vector<MenuInsertion>& MenuInsertions() const { return menus_; }
  const HelpRequest& LastHelpRequest() const { return lastHelp_; }
  void ClearWindowData();

  // --- For the shell itself ---
  void SetHandle(HOBJECT handle) { handle_ = handle; }
  void SetContainerHandle(HOBJECT folder) { container_ = folder; }
  HOBJECT ContainerHandle() const { return container_; }
  // Writes the record where the object's kind keeps it.
  virtual APIRET WriteRecord(const Bytes& record) = 0;
  virtual APIRET RemoveStorage() = 0;  // the record, the file or directory
  void SetRestoreSource(const ObjectRecord* record) { restoring_ = record; }
  const Bytes& LastRecord() const { return lastRecord_; }
  void SetLastRecord(Bytes record) { lastRecord_ = std::move(record); }
  // While held (a new object being made), saves wait; the creator saves.
  void HoldSaves(bool hold) { holdSaves_ += hold ? 1 : -1; }

 protected:
  // A text saved under (class key, key) while restoring, "" when missing.
  std::string RestoredText(PCSZ classKey, ULONG key);
  WPObject* CopyAbstract(WPFolder* folder);
  // An icon file, resource or icon data of its own (else it shows the class's).
  bool HasOwnIcon() const { return iconFormat_ != 0 || !iconData_.empty(); }
  // wpQueryIconData's answer for an icon file of that name.
  static ULONG IconFileAnswer(PICONINFO iconInfo, const std::string& file);

  std::string title_;
  ULONG style_ = 0;

 private:
  HOBJECT handle_ = 0;
  HOBJECT container_ = 0;
  std::string objectId_;
  ULONG lockCount_ = 0;
  ULONG defaultView_ = OPEN_DEFAULT;
  ULONG ccView_ = CCVIEW_DEFAULT;
  ULONG minWindow_ = MINWIN_DEFAULT;
  ULONG buttonAppearance_ = BUTTON_DEFAULT;
  ULONG helpPanel_ = 0;
  std::string helpLibrary_;
  ULONG iconFormat_ = 0;
  std::string iconFile_;
  ULONG iconResource_ = 0;
  std::string iconModule_;
  HMODULE iconModuleHandle_ = 0;
  Bytes iconData_;
  std::vector<PUSEITEM> useList_;
  std::map<HWND, std::string> viewTitles_;
  std::vector<SettingsPage> pages_;
  std::vector<MenuInsertion> menus_;
  HelpRequest lastHelp_;
  std::vector<std::unique_ptr<BYTE[]>> memory_;
  std::unique_ptr<ObjectRecord> saving_;
  const ObjectRecord* restoring_ = nullptr;
  Bytes lastRecord_;
  int holdSaves_ = 0;
  std::string answer_;  // what the last string query handed out
  HPOINTER icon_ = 0;
  void DropIcon();
};

class M_WPObject : public SOMClass {
 public:
  virtual void wpclsInitData() {}
  virtual void wpclsUnInitData() {}
  virtual PSZ wpclsQueryTitle();
  virtual ULONG wpclsQueryIconData(PICONINFO iconInfo);
  virtual BOOL wpclsQueryDefaultHelp(ULONG* helpPanel, PSZ helpLibrary);
  virtual ULONG wpclsQueryDefaultView() { return OPEN_SETTINGS; }
  virtual ULONG wpclsQueryStyle() { return 0; }
  // A new object of this class in the folder (WinCreateObject's work).
  WPObject* wpclsNew(PCSZ title, PCSZ setupString, WPFolder* folder, BOOL lock);

  void somClassReady() override;

 private:
  std::string title_;
};

// The shell's NewClass entry points, as a class module calls them to build
// its parent: they answer the class object (built on first call).
SOMClass* WPObjectNewClass(long major, long minor);
SOMClass* M_WPObjectNewClass(long major, long minor);
