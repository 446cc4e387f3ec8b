// The shell's object calls under their OS/2 names. They work in whatever
// process calls them, on the running profiles and the drives (object_store.h),
// waking objects as needed (object_table.h).
//
// Every call fails (0 / FALSE, PMERR_WPDSERVER_NOT_STARTED) while the
// prefix's shell is down ("shell = down" in system.conf) or no profiles are
// running, as on a machine whose shell is not up. Other failures leave
// their reason for WinGetLastError:
//   PMERR_INVALID_CLASS      a class that is not known or cannot be built
//   PMERR_OBJECT_NOT_FOUND   a location, object ID, path or handle naming nothing
//   PMERR_INVALID_OBJECT     the object refuses (exists with CO_FAILIFEXISTS,
//                            OBJSTYLE_NODELETE, its file cannot be removed)
//   PMERR_INVALID_FLAG       a creation flag other than 0, 1, 2
//   PMERR_INVALID_PARAMETER  a missing argument, a title no name can be made of
//   PMERR_BUFFER_TOO_SMALL   WinEnumObjectClasses with too small a buffer
//
// Choices where OS/2 leaves room:
//  - an existing object is found by the OBJECTID of the setup string only;
//    CO_UPDATEIFEXISTS applies the setup string to it (not the title);
//    CO_REPLACEIFEXISTS destroys it first (FALSE when it refuses);
//  - a file-system object (a folder, a data file) is a directory or file in
//    the location's directory, named after the title (object_table.h);
//  - a registered class's module must load and export "<class>NewClass";
//    classes built into the shell cannot be deregistered; a replacement
//    class must descend from the class it replaces.
#pragma once

#include "dos/os2def.h"
#include "pm/pmbase.h"
#include "wptypes.h"

HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setupString, PCSZ location, ULONG flags);
// "<ID>" or a path; a path that exists gets its handle now.
HOBJECT WinQueryObject(PCSZ objectIdOrPath);
BOOL WinDestroyObject(HOBJECT object);
BOOL WinSetObjectData(HOBJECT object, PCSZ setupString);
// The full path of a file-system object (not an OS/2 1.x call, but Warp's).
BOOL WinQueryObjectPath(HOBJECT object, PSZ path, ULONG length);

BOOL WinRegisterObjectClass(PCSZ className, PCSZ moduleName);
BOOL WinDeregisterObjectClass(PCSZ className);
BOOL WinReplaceObjectClass(PCSZ oldClassName, PCSZ newClassName, BOOL replace);

// The classes as a linked list in the caller's buffer: the records first,
// then their strings. With a null buffer *size is set to the size needed.
// The shell's own classes are listed with the module "PMWP".
struct OBJCLASS {
  OBJCLASS* pNext;
  PSZ pszClassName;
  PSZ pszModName;
};
using POBJCLASS = OBJCLASS*;
BOOL WinEnumObjectClasses(POBJCLASS buffer, ULONG* size);

// A window's position (SWP, 36 bytes) kept in the user profile under
// application and key. The window layer tells where a window is.
BOOL WinStoreWindowPos(PCSZ app, PCSZ key, HWND window);
BOOL WinRestoreWindowPos(PCSZ app, PCSZ key, HWND window);

// Where a new program's main window goes when it keeps no position of its
// own: the shell's default place, 640 x 480 at (32, 32) from the screen's
// bottom left, with fl = SWP_SIZE | SWP_MOVE. 0, or 87 for a null record.
ULONG WinQueryTaskSizePos(HAB hab, ULONG processId, SWP* position);

namespace os2::wps {
using QueryWindowPos = BOOL (*)(HWND window, SWP* position);
using SetWindowPos = BOOL (*)(HWND window, const SWP* position);
// Installed by the window layer; without it the two calls fail.
void SetWindowPositionAccess(QueryWindowPos query, SetWindowPos set);
}  // namespace os2::wps
