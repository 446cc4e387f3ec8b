// File-system objects (handles 0x3xxxx from the handle table): files and
// directories, their settings in their own extended attributes. A folder's
// content is what its directory holds plus its abstract objects
// (PM_Abstract:FldrContent); the desktop is a folder, the drives' roots are
// root folders.
#pragma once

#include <string>
#include <vector>

#include "wpobject.h"

class WPFileSystem : public WPObject {
 public:
  APIRET WriteRecord(const Bytes& record) override;
  APIRET RemoveStorage() override;
  // Renames the file or directory when the title is a valid name there,
  // else keeps the name and stores the title as .LONGNAME.
  BOOL wpSetTitle(PCSZ title) override;

  // The full path (fullyQualified) or the name. *size in: buffer size; out:
  // the length with its zero byte. Null buffer: only the size.
  BOOL wpQueryRealName(PSZ name, ULONG* size, BOOL fullyQualified);
  ULONG wpQueryAttr();  // FILE_* bits
  BOOL wpSetAttr(ULONG attributes);

  const std::string& Path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  // A change of name by the shell (wpSetTitle, a move) keeps the handle.
  APIRET MoveTo(const std::string& newPath);

 private:
  std::string path_;  // the object's OS/2 path
};

class M_WPFileSystem : public M_WPObject {};

class WPDataFile : public WPFileSystem {};
class M_WPDataFile : public M_WPFileSystem {
 public:
  ULONG wpclsQueryDefaultView() override { return OPEN_RUNNING; }
};

// A folder. Views 1 (icon), 101 (tree), 102 (details) each have a font and
// container attributes; setup keywords ICONFONT, TREEFONT, DETAILSFONT,
// WORKAREA, ICONVIEW, TREEVIEW, DETAILSVIEW.
class WPFolder : public WPFileSystem {
 public:
  void wpInitData() override;
  BOOL wpSaveState() override;
  BOOL wpRestoreState(ULONG reserved) override;
  BOOL wpSetup(PCSZ setupString) override;
  // Destroys the content first, then the folder.
  BOOL wpFree() override;
  APIRET RemoveStorage() override;

  // Wakes the folder's objects (foldersOnly: only folders); TRUE when the
  // folder could be read. Sets FOI_POPULATEDWITHALL / ...WITHFOLDERS.
  virtual BOOL wpPopulate(ULONG reserved, PCSZ path, BOOL foldersOnly);
  // QC_FIRST / QC_LAST (object ignored) or QC_NEXT after `object`; null at
  // the end. The objects stay awake while the folder is.
  WPObject* wpQueryContent(WPObject* object, ULONG option);
  BOOL wpAddToContent(WPObject* object);
  BOOL wpDeleteFromContent(WPObject* object);
  // Objects dropped here move (DO_MOVE, the default), are copied (DO_COPY)
  // or get a shadow (DO_LINK); a style of the folder or an object that
  // forbids the operation refuses the drop.
  MRESULT wpDragOver(HWND container, PDRAGINFO dragInfo) override;
  MRESULT wpDrop(HWND container, PDRAGINFO dragInfo, PDRAGITEM dragItem) override;

  PSZ wpQueryFldrFont(ULONG view);  // "" when none was set
  BOOL wpSetFldrFont(PCSZ font, ULONG view);
  ULONG wpQueryFldrAttr(ULONG view);
  BOOL wpSetFldrAttr(ULONG attributes, ULONG view);
  ULONG wpQueryFldrFlags();
  BOOL wpSetFldrFlags(ULONG flags);

 protected:
  std::vector<HOBJECT> content_;  // as the last populate found it

 private:
  struct ViewSettings {
    std::string font;
    ULONG attributes = 0;
  };
  ViewSettings* View(ULONG view);
  ViewSettings iconView_, treeView_, detailsView_;
  ULONG flags_ = 0;  // FOI_WORKAREA is saved; the populate bits are not
};

class M_WPFolder : public M_WPFileSystem {
 public:
  ULONG wpclsQueryDefaultView() override { return OPEN_CONTENTS; }
};

// The desktop: a folder that is the running user profile's <WP_DESKTOP>
// when it is the current one.
class WPDesktop : public WPFolder {
 public:
  BOOL wpIsCurrentDesktop();
};
class M_WPDesktop : public M_WPFolder {
 public:
  WPObject* wpclsQueryActiveDesktop();
};

// A drive's root directory ("C:\").
class WPRootFolder : public WPFolder {};
class M_WPRootFolder : public M_WPFolder {};

// The drives folder: its content is the root folder of every mapped drive
// that is ready, besides what its own directory holds.
class WPDrives : public WPFolder {
 public:
  BOOL wpPopulate(ULONG reserved, PCSZ path, BOOL foldersOnly) override;
};
class M_WPDrives : public M_WPFolder {};

// The network folder: a folder of its own; network resources are not
// browsed by this shell.
class WPNetwork : public WPFolder {};
class M_WPNetwork : public M_WPFolder {};

SOMClass* WPFileSystemNewClass(long major, long minor);
SOMClass* M_WPFileSystemNewClass(long major, long minor);
SOMClass* WPDataFileNewClass(long major, long minor);
SOMClass* M_WPDataFileNewClass(long major, long minor);
SOMClass* WPFolderNewClass(long major, long minor);
SOMClass* M_WPFolderNewClass(long major, long minor);
SOMClass* WPDesktopNewClass(long major, long minor);
SOMClass* M_WPDesktopNewClass(long major, long minor);
SOMClass* WPRootFolderNewClass(long major, long minor);
SOMClass* M_WPRootFolderNewClass(long major, long minor);
SOMClass* WPDrivesNewClass(long major, long minor);
SOMClass* M_WPDrivesNewClass(long major, long minor);
SOMClass* WPNetworkNewClass(long major, long minor);
SOMClass* M_WPNetworkNewClass(long major, long minor);
