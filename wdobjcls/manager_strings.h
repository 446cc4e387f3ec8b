// The module's string table: ids and loading. The texts live in the
// module's resources (resources.cpp); code that runs outside the module
// (objman) reads the same table through the fallback below.
#pragma once

#include <string>

#include "dos/os2def.h"

namespace wdobjcls {

enum StringId : ULONG {
  kStrClassTitle = 128,
  kStrMessageTitle = 129,
  kStrDeleteObject = 134,
  kStrDeleteFolder = 135,
  kStrActiveDesktop = 136,
  kStrInactiveDesktop = 137,
  kStrSaveAsButton = 138,
  kStrSaveTitle = 139,
  kStrSavePattern = 140,
  kStrCannotOpenOutput = 141,
  kStrFileExists = 142,
  kStrIconPathKeyword = 143,
  kStrSavePathKeyword = 144,
  kStrPageName = 145,
  kStrSelectorTitle = 146,
  kStrHelpLibrary = 147,
};

// WinLoadString from the module (its handle once the class knows it),
// else the same table compiled into the caller. 0, buffer untouched, for
// an unknown id.
LONG LoadManagerString(ULONG id, LONG bufferSize, char* buffer);
// The text, or `fallback` when the string cannot be loaded.
std::string ManagerString(ULONG id, const char* fallback = "");

// Set by the class once it knows its module.
void SetStringModule(HMODULE module);

}  // namespace wdobjcls
