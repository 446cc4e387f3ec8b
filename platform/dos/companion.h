// Attribute bits and extended attributes of a file or directory, kept by the
// layer itself in a companion host file beside it: "NAME:ea" (":ea" inside a
// drive's root folder for the root). ":" is forbidden in OS/2 names, so no
// program ever sees a companion. No companion means: no EAs, and the
// attributes of an untouched object (files 0x20 archive, directories 0x10).
//
// Companion layout: "OS2E" magic, 32-bit attribute bits, then the object's
// FEA2LIST exactly as DosQueryPathInfo returns it (ealist.h).
#pragma once

#include <filesystem>

#include "ealist.h"
#include "os2def.h"

namespace os2::dos {

std::filesystem::path CompanionOf(const std::filesystem::path& hostObject);
bool IsCompanionName(std::string_view hostName);

struct ObjectMeta {
  ULONG attributes = 0;  // without FILE_DIRECTORY
  EaSet eas;
};

ULONG DefaultAttributes(bool isDirectory);

// Reads the companion (defaults when there is none). ERROR_EA_FILE_CORRUPT
// for a damaged one.
APIRET ReadMeta(const std::filesystem::path& hostObject, bool isDirectory, ObjectMeta& meta);
// Only the attribute bits (cheaper: stops after the header).
APIRET ReadAttributes(const std::filesystem::path& hostObject, bool isDirectory, ULONG& attributes);
// Writes the companion atomically; removes it when meta is the default.
APIRET WriteMeta(const std::filesystem::path& hostObject, bool isDirectory, const ObjectMeta& meta);
// Keep companions in step with their objects.
APIRET RemoveMeta(const std::filesystem::path& hostObject);
APIRET MoveMeta(const std::filesystem::path& from, const std::filesystem::path& to);
APIRET CopyMeta(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace os2::dos
