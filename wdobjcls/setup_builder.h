// The setup string of a live object, rebuilt from its settings: icon,
// program details, folder views, the views and help of every object and,
// in full mode, its styles and object ID. Each setting is "KEY=value;" and
// a line feed. The helpers that name an object's ID, location and a new
// ID live here too.
//
// Limits: the string holds at most 8191 characters and a setting at most
// 511; a setting that is longer, or that would carry the string past its
// limit, is left out whole (a cut setting would set something else).
#pragma once

#include <string>

#include "wps/wpfolder.h"

namespace wdobjcls {

inline constexpr ULONG kSetupSize = 8192;
inline constexpr ULONG kLineSize = 512;

// Without a buffer (size 0 or none): the length + 4. With one: the string
// copied (at most size characters, a NUL in the last byte), answering the
// full length. 0 when its working memory cannot be had.
ULONG QueryObjectSetup(WPObject* object, WPObject* manager, ULONG size, PSZ buffer, BOOL full);
// The icon setting alone: without a buffer its length + 4, with one the
// characters copied.
ULONG QueryIconSetup(WPObject* object, WPObject* manager, ULONG size, PSZ buffer, BOOL full);

// A new object ID naming no object: "<" class, milliseconds and a counter
// in hexadecimal, ">". Empty when none could be made.
std::string GenerateObjectId(WPObject* object);
// The object ID, else a folder's full path, else empty.
std::string QueryObjectIdOrPath(WPObject* object);
// QueryObjectIdOrPath of the object's container; empty without one.
std::string QueryObjectLocation(WPObject* object);

// The two calls of the protocol in one: the whole string, "" when none.
std::string ObjectSetupText(WPObject* object, WPObject* manager, BOOL full);

// Whether the object's class descends from the shell class of that name.
bool IsOfClass(WPObject* object, const char* className);

// A file-system object's full path (wpQueryRealName, size first); "" when
// it has none.
std::string FullPath(WPFileSystem* object);
// Populates a folder with all its objects, from its full path.
bool PopulateWithAll(WPFolder* folder);

}  // namespace wdobjcls
