// Direct manipulation (PMDRAG) as far as the shell's objects need it
// without windows: the drag information a window layer fills for a drag
// of objects, the string handles its items carry, and the checks a drop
// target makes. Field names and order are OS/2's; sizes are this
// platform's own (pointers are 64-bit).
//
// A dragged shell object travels as item id = its container record; the
// shell keeps the object two words ahead of that record (OBJECT_FROM_PREC),
// which ShellRecord lays out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wptypes.h"

class WPObject;

using HSTR = ULONG;

struct DRAGITEM {
  HWND hwndItem = 0;
  std::uintptr_t ulItemID = 0;
  HSTR hstrType = 0;
  HSTR hstrRMF = 0;
  HSTR hstrContainerName = 0;
  HSTR hstrSourceName = 0;
  HSTR hstrTargetName = 0;
  SHORT cxOffset = 0;
  SHORT cyOffset = 0;
  USHORT fsControl = 0;
  USHORT fsSupportedOps = 0;
};

struct DRAGINFO {
  ULONG cbDraginfo = sizeof(DRAGINFO);
  USHORT cbDragitem = sizeof(DRAGITEM);
  USHORT usOperation = 0;
  HWND hwndSource = 0;
  SHORT xDrop = 0;
  SHORT yDrop = 0;
  USHORT cditem = 0;
  USHORT usReserved = 0;
  DRAGITEM* items = nullptr;  // cditem of them (OS/2 keeps them behind the header)
};

inline constexpr USHORT DO_DEFAULT = 0xBFFE;
inline constexpr USHORT DO_COPY = 0x0010;
inline constexpr USHORT DO_MOVE = 0x0020;
inline constexpr USHORT DO_LINK = 0x0018;

// The minimal container record of a shell object, with the object ahead.
struct MINIRECORDCORE {
  ULONG cb = sizeof(MINIRECORDCORE);
  ULONG flRecordAttr = 0;
  MINIRECORDCORE* preccNextRecord = nullptr;
  PSZ pszIcon = nullptr;
  HPOINTER hptrIcon = 0;
};
struct ShellRecord {
  WPObject* object = nullptr;
  void* reserved = nullptr;
  MINIRECORDCORE record;
};
inline WPObject* OBJECT_FROM_PREC(const void* record) {
  return static_cast<WPObject*>(static_cast<void* const*>(record)[-2]);
}

// String handles: one table per process; 0 is no string.
HSTR DrgAddStrHandle(PCSZ text);
BOOL DrgDeleteStrHandle(HSTR handle);
// Copies the text (cut to length - 1); answers the characters copied.
ULONG DrgQueryStrName(HSTR handle, ULONG length, PSZ buffer);

ULONG DrgQueryDragitemCount(const DRAGINFO* dragInfo);
// Copies item `index` into `item` (size: the caller's DRAGITEM size).
BOOL DrgQueryDragitem(const DRAGINFO* dragInfo, ULONG size, DRAGITEM* item, ULONG index);
PDRAGITEM DrgQueryDragitemPtr(const DRAGINFO* dragInfo, ULONG index);
// Whether the item's rendering mechanism and format string offers the pair
// (a null mechanism or format accepts any). The string is OS/2's: a list of
// "<mechanism,format>" pairs and "(m1,m2)x(f1,f2)" cross products, joined
// by commas.
BOOL DrgVerifyRMF(const DRAGITEM* item, PCSZ mechanism, PCSZ format);
// The same test on a string, for readers of RMF text that is not an item's.
bool RmfOffers(std::string_view rmf, std::string_view mechanism, std::string_view format);

namespace os2::wps {
// A drag of shell objects as a window layer starts it: each item a
// DRM_OBJECT/DRF_OBJECT item whose id is the object's container record.
class ObjectDrag {
 public:
  explicit ObjectDrag(const std::vector<WPObject*>& objects, USHORT operation = DO_DEFAULT);
  ~ObjectDrag();
  ObjectDrag(const ObjectDrag&) = delete;
  ObjectDrag& operator=(const ObjectDrag&) = delete;
  // Adds an item that is no object (a file of another program, say).
  void AddForeignItem(std::string_view rmf);
  PDRAGINFO Info() { return &info_; }

 private:
  std::vector<ShellRecord> records_;
  std::vector<DRAGITEM> items_;
  DRAGINFO info_;
};
}  // namespace os2::wps
