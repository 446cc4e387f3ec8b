// What WDSETUP installs: the install options, the files of each component,
// the objects of each group and the class the object manager brings.
//
// The tables keep their fixed-size texts (31-character names, 47-character
// titles, 255-character setup strings) so no entry can outgrow what the
// installer's buffers were made for.
#pragma once

#include <span>

#include "dos/os2def.h"

namespace wdsetup {

// Every option is on unless the dialog or a response file turns it off.
struct InstallOptions {
  bool copyFiles = true;
  bool buildObjects = true;
  bool workplaceManager = true;
  bool objectManager = true;
  bool objectEditor = true;
  bool onlineReference = true;
};

struct FileEntry {
  char name[32];
  char subdirectory[32];  // of the target directory
};

// Creation flags of WinCreateObject for the entries.
inline constexpr ULONG kReplaceIfExists = 1;
inline constexpr ULONG kUpdateIfExists = 2;

struct ObjectEntry {
  char className[32];
  char title[48];
  char location[32];
  char setup[256];  // with substitution tokens
  ULONG flag;
};

struct ClassEntry {
  char module[32];  // without ".DLL"; lies in the DLL directory
  char className[32];
  char replacedClass[32];
  bool replace;
  ULONG major;  // the system version from which the entry applies
  ULONG minor;
};

// The files and objects of one component.
struct Component {
  std::span<const FileEntry> files;
  std::span<const ObjectEntry> objects;
};

extern const Component kWorkplaceManager;
extern const Component kObjectManager;
extern const Component kObjectEditor;
extern const Component kOnlineReference;
// The suite's folder, built before any other object.
extern const std::span<const ObjectEntry> kFolderObjects;
extern const std::span<const ClassEntry> kClassTable;

// An entry applies when the system's major version is above the entry's or
// its minor version is at least the entry's.
bool ClassEntryApplies(const ClassEntry& entry, ULONG systemMajor, ULONG systemMinor);

}  // namespace wdsetup
