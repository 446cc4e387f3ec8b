// Moving, copying and shadowing objects into another folder: what a drop
// on a folder does (move, Ctrl copy, Ctrl+Shift shadow).
#include <memory>
#include <string>

#include "dos/dos.h"
#include "dos/paths.h"
#include "drag.h"
#include "handle_table.h"
#include "object_table.h"
#include "pm/pmbase.h"
#include "wpabstract.h"
#include "wpfolder.h"

namespace dos = os2::dos;

namespace {

BOOL Refuse(ERRORID error) {
  os2::pm::SetLastError(error);
  return FALSE;
}

WPObject* NoObject(ERRORID error) {
  os2::pm::SetLastError(error);
  return nullptr;
}

// Whether `path` is `root` or lies below it (names compared as the drive does).
bool IsAtOrBelow(const std::string& path, const std::string& root) {
  std::string upperPath = dos::UpperName(path), upperRoot = dos::UpperName(root);
  if (!upperRoot.empty() && upperRoot.back() != '\\') upperRoot += '\\';
  return upperPath + '\\' == upperRoot || upperPath.rfind(upperRoot, 0) == 0;
}

// A folder cannot go into itself or into a folder below it.
bool WouldNestInItself(WPObject* object, WPFolder* folder) {
  auto* moved = dynamic_cast<WPFolder*>(object);
  return moved && IsAtOrBelow(folder->Path(), moved->Path());
}

// Keeps the awake folders' content lists in step with a move.
void ChangeAwakeContent(WPObject* object, HOBJECT from, WPFolder* to) {
  if (from)
    if (auto* old = dynamic_cast<WPFolder*>(os2::wps::WakeObject(from))) old->wpDeleteFromContent(object);
  to->wpAddToContent(object);
}

void LockIf(WPObject* object, BOOL lock) {
  if (object && lock) object->wpLockObject();
}

// The abstract objects of `from` (and of the folders below it) copied into
// the folder `to`, whose directory tree is already a copy of `from`'s.
void CopyAbstractContent(WPFolder* from, WPFolder* to) {
  if (!from->wpPopulate(0, from->Path().c_str(), FALSE)) return;
  for (WPObject* child = from->wpQueryContent(nullptr, QC_FIRST); child;
       child = from->wpQueryContent(child, QC_NEXT)) {
    if (dynamic_cast<WPAbstract*>(child)) {
      child->wpCopyObject(to, FALSE);
    } else if (auto* folder = dynamic_cast<WPFolder*>(child)) {
      std::string name = folder->Path().substr(folder->Path().find_last_of('\\') + 1);
      HOBJECT counterpart = os2::wps::ResolveLocation(to->Path() + "\\" + name);
      if (auto* copy = dynamic_cast<WPFolder*>(counterpart ? os2::wps::WakeObject(counterpart) : nullptr))
        CopyAbstractContent(folder, copy);
    }
  }
}

USHORT FolderOperation(const DRAGINFO* dragInfo) {
  USHORT operation = dragInfo->usOperation;
  return operation == DO_COPY || operation == DO_LINK ? operation : DO_MOVE;
}

ULONG ForbiddingStyle(USHORT operation) {
  switch (operation) {
    case DO_COPY: return OBJSTYLE_NOCOPY;
    case DO_LINK: return OBJSTYLE_NOLINK;
    default: return OBJSTYLE_NOMOVE;
  }
}

// The shell object an item carries; null for any other item.
WPObject* DraggedObject(const DRAGINFO* dragInfo, ULONG index) {
  DRAGITEM item;
  if (!DrgQueryDragitem(dragInfo, sizeof item, &item, index) || !DrgVerifyRMF(&item, "DRM_OBJECT", "DRF_OBJECT") ||
      !item.ulItemID)
    return nullptr;
  return OBJECT_FROM_PREC(reinterpret_cast<const void*>(item.ulItemID));
}

}  // namespace

MRESULT WPFolder::wpDragOver(HWND, PDRAGINFO dragInfo) {
  constexpr MRESULT kNever = (static_cast<MRESULT>(DO_UNKNOWN) << 16) | DOR_NEVERDROP;
  if (!dragInfo || (wpQueryStyle() & OBJSTYLE_NODROPON) || dynamic_cast<WPDrives*>(this)) return kNever;
  const USHORT operation = FolderOperation(dragInfo);
  const ULONG count = DrgQueryDragitemCount(dragInfo);
  if (count == 0) return kNever;
  USHORT answer = DOR_DROP;
  for (ULONG i = 0; i < count; ++i) {
    WPObject* object = DraggedObject(dragInfo, i);
    if (!object) return kNever;
    const bool here = object == this || (operation == DO_MOVE && object->ContainerHandle() == wpQueryHandle());
    if (here || (object->wpQueryStyle() & ForbiddingStyle(operation)) ||
        (operation != DO_LINK && WouldNestInItself(object, this)))
      answer = DOR_NODROP;
  }
  return (static_cast<MRESULT>(operation) << 16) | answer;
}

MRESULT WPFolder::wpDrop(HWND, PDRAGINFO dragInfo, PDRAGITEM dragItem) {
  if (!dragInfo || !dragItem || !DrgVerifyRMF(dragItem, "DRM_OBJECT", "DRF_OBJECT") || !dragItem->ulItemID)
    return RC_DROP_ERROR;
  WPObject* object = OBJECT_FROM_PREC(reinterpret_cast<const void*>(dragItem->ulItemID));
  bool done = false;
  switch (FolderOperation(dragInfo)) {
    case DO_COPY: done = object->wpCopyObject(this, FALSE) != nullptr; break;
    case DO_LINK: done = object->wpCreateShadowObject(this, FALSE) != nullptr; break;
    default: done = object->wpMoveObject(this); break;
  }
  return done ? RC_DROP_DROPCOMPLETE : RC_DROP_ERROR;
}

BOOL WPObject::wpMoveObject(WPFolder* folder) {
  if (!folder) return Refuse(PMERR_INVALID_PARAMETER);
  if (style_ & OBJSTYLE_NOMOVE) return Refuse(PMERR_INVALID_OBJECT);
  if (folder->wpQueryHandle() == container_) return TRUE;
  if (WouldNestInItself(this, folder)) return Refuse(PMERR_INVALID_OBJECT);
  const HOBJECT from = container_;
  if (auto* fsObject = dynamic_cast<WPFileSystem*>(this)) {
    std::string path = os2::wps::FreePathForTitle(title_, folder->Path(), "");
    if (path.empty()) return Refuse(PMERR_INVALID_PARAMETER);
    if (fsObject->MoveTo(path) != NO_ERROR) return Refuse(PMERR_INVALID_OBJECT);
  } else {
    if (os2::wps::AddToFolderContent(folder->wpQueryHandle(), handle_) != NO_ERROR)
      return Refuse(PMERR_INI_WRITE_FAIL);
    if (from) os2::wps::RemoveFromFolderContent(from, handle_);
  }
  container_ = folder->wpQueryHandle();
  ChangeAwakeContent(this, from, folder);
  // A file-system object's title may now differ from its new name.
  return wpSaveImmediate();
}

WPObject* WPObject::wpCopyObject(WPFolder* folder, BOOL lock) {
  if (!folder) return NoObject(PMERR_INVALID_PARAMETER);
  if (style_ & OBJSTYLE_NOCOPY) return NoObject(PMERR_INVALID_OBJECT);
  if (WouldNestInItself(this, folder)) return NoObject(PMERR_INVALID_OBJECT);
  WPObject* copy = nullptr;
  if (auto* fsObject = dynamic_cast<WPFileSystem*>(this)) {
    std::string path = os2::wps::FreePathForTitle(title_, folder->Path(), "");
    if (path.empty()) return NoObject(PMERR_INVALID_PARAMETER);
    if (DosCopy(fsObject->Path(), path, 0) != NO_ERROR) return NoObject(PMERR_INVALID_OBJECT);
    HOBJECT handle = os2::wps::ResolveLocation(path);
    copy = handle ? os2::wps::WakeObject(handle) : nullptr;
    if (!copy) return NoObject(PMERR_INVALID_OBJECT);
    if (!copy->objectId_.empty()) {  // the attributes came with the original's ID
      copy->objectId_.clear();
      if (!copy->wpSaveImmediate()) return NoObject(PMERR_INI_WRITE_FAIL);
    }
    folder->wpAddToContent(copy);
    auto* fromFolder = dynamic_cast<WPFolder*>(this);
    auto* toFolder = dynamic_cast<WPFolder*>(copy);
    if (fromFolder && toFolder) CopyAbstractContent(fromFolder, toFolder);
  } else {
    copy = CopyAbstract(folder);
    if (!copy) return nullptr;
  }
  LockIf(copy, lock);
  return copy;
}

// A new object of the class in `folder` that restores this object's stored
// state, then takes its own place and no object ID.
WPObject* WPObject::CopyAbstract(WPFolder* folder) {
  auto* cls = dynamic_cast<M_WPObject*>(somGetClass());
  if (!cls || !wpSaveImmediate()) return NoObject(PMERR_INVALID_OBJECT);
  ObjectRecord record;
  if (!os2::wps::DecodeObjectRecord(lastRecord_, record)) return NoObject(PMERR_INVALID_OBJECT);
  WPObject* copy = os2::wps::CreateObject(cls, title_, "", folder);
  if (!copy) return nullptr;
  const HOBJECT container = copy->container_;
  copy->HoldSaves(true);
  copy->wpInitData();
  copy->SetRestoreSource(&record);
  copy->wpRestoreState(0);
  copy->SetRestoreSource(nullptr);
  copy->HoldSaves(false);
  copy->objectId_.clear();
  copy->container_ = container;
  if (!copy->wpSaveImmediate()) {
    copy->wpFree();
    return NoObject(PMERR_INI_WRITE_FAIL);
  }
  return copy;
}

WPObject* WPObject::wpCreateShadowObject(WPFolder* folder, BOOL lock) {
  if (!folder) return NoObject(PMERR_INVALID_PARAMETER);
  if (style_ & OBJSTYLE_NOLINK) return NoObject(PMERR_INVALID_OBJECT);
  WPObject* original = this;
  if (auto* shadow = dynamic_cast<WPShadow*>(this))
    if (WPObject* target = shadow->wpQueryShadowedObject(FALSE)) original = target;
  auto* cls = os2::wps::FindShellClass("WPShadow");
  if (!cls) return nullptr;
  WPObject* made = os2::wps::CreateObject(cls, original->title_, "", folder);
  auto* shadow = dynamic_cast<WPShadow*>(made);
  if (!shadow) return nullptr;
  if (!shadow->wpSetLinkToObject(original)) {
    shadow->wpFree();
    return NoObject(PMERR_INI_WRITE_FAIL);
  }
  LockIf(shadow, lock);
  return shadow;
}
