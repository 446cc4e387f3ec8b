// The Selector, view 25864 of an object manager: the desktop it lies on as
// a tree (container 256), filled by a thread of its own; Enter or a double
// click opens the object manager dialog for the record's object, and the
// tree follows what the dialog did.
#pragma once

#include "dos/threads.h"
#include "wdobjcls/ksobjman.h"

namespace wdobjcls {

inline constexpr ULONG kSelectorContainer = 256;
inline constexpr char kSelectorClass[] = "KSUObjectSelector";

struct SelectorRecords;

// One per open selector, from the manager's memory.
struct SelectorView {
  USHORT size;
  KSObjMan* object;
  USEITEM useItem;
  VIEWITEM viewItem;  // directly after the use item, as the shell expects
  HWND container;
  HWND client;
  TID fillThread;
  HEV stopEvent;
  HEV doneEvent;
  SelectorRecords* records;  // what the fill found and the window has not shown yet
};

// The frame of a new selector window, or 0.
HWND OpenSelector(KSObjMan* manager);
// Brings an open selector of the manager forward; FALSE when none is open.
BOOL SwitchToSelector(KSObjMan* manager);

}  // namespace wdobjcls
