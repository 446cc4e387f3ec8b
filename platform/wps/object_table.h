// The objects awake in this process. Every process that calls the shell
// has its own table: objects are woken from storage when first asked for
// and stay awake (pointers stay valid) until wpFree, a shell restart or
// DropObjectCache. Asking again for an object another process changed
// reads its new state: the stored record is compared on every lookup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wpobject.h"

class WPFolder;
class M_WPObject;

namespace os2::wps {

// The prefix's shell is up (system.conf "shell = running") and a user and
// system profile are running. Object calls fail while it is not.
bool ShellAvailable();

// The awake object of a handle, woken when needed; null when the handle
// names nothing (no record, no path, or its class cannot be built).
WPObject* WakeObject(HOBJECT handle);
// "<ID>" through PM_Workplace:Location, else an existing path (which gets
// its handle now). 0 when neither.
HOBJECT ResolveLocation(std::string_view objectIdOrPath);
// The object that holds an object ID now (another's ID is taken).
HOBJECT ObjectOfId(std::string_view objectId);

// The shell's class of that name (registered replacements applied), built
// or loaded now; null with the reason for WinGetLastError.
M_WPObject* FindShellClass(std::string_view className);

// The classes built into the shell (WPObject ... WPNetwork).
std::vector<std::string> BuiltinClassNames();

// Makes a new object of `cls` in `folder`: a file or directory for
// file-system classes (named after the title, made unique), an abstract
// record otherwise; applies title and setup and stores it. Null on failure
// (the reason for WinGetLastError), leaving nothing behind.
WPObject* CreateObject(M_WPObject* cls, std::string_view title, std::string_view setup, WPFolder* folder);
// A file-system object of class `cls` for an existing path (the desktop's
// directory at a shell start).
WPObject* AdoptPath(M_WPObject* cls, std::string_view os2Path, std::string_view title, std::string_view setup);

// The path a file-system object titled `title` gets in `parentDir`: the
// title made a valid name on that drive (line breaks become blanks,
// forbidden characters "_", 8.3 on FAT), with a number added while another
// object has it. `self` (the object's own path) does not count as taken.
// "" when no name can be made.
std::string FreePathForTitle(std::string_view title, std::string_view parentDir, std::string_view self);

// After wpFree: forgets the object. Its memory is kept (a caller may still
// hold the pointer) until the process ends.
void ForgetObject(WPObject* object);
// Forgets every awake object: the next use wakes them from storage (a
// shell restart does this; so can a test). Old pointers stay readable.
void DropObjectCache();

}  // namespace os2::wps
