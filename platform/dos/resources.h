// Resources of a module: the texts, menus, dialogs and pictures a module
// carries, found by type and id in the module's own table.
//
// OS/2 keeps resources in the module file; here a module (a host shared
// object) exports one table under the name "WendaroResources": entries of
// {type, id, bytes, length}, ended by an entry of type 0. A string is one
// RT_STRING resource per id holding its text and a zero byte (OS/2 groups
// sixteen strings a bundle; nothing here relies on that).
#pragma once

#include "os2def.h"

inline constexpr ULONG RT_POINTER = 1;
inline constexpr ULONG RT_MENU = 4;
inline constexpr ULONG RT_DIALOG = 5;
inline constexpr ULONG RT_STRING = 6;

struct ResourceEntry {
  ULONG type;
  ULONG id;
  const void* data;
  ULONG length;
};

inline constexpr char kResourceTableName[] = "WendaroResources";

// 6 for a module that is not loaded, 1814 (ERROR_RESOURCE_NOT_FOUND) for a
// module without the table or the resource. The bytes stay valid while the
// module is loaded; DosFreeResource has nothing to free.
APIRET DosGetResource(HMODULE module, ULONG type, ULONG id, const void** data);
APIRET DosQueryResourceSize(HMODULE module, ULONG type, ULONG id, ULONG* size);
APIRET DosFreeResource(const void* data);
