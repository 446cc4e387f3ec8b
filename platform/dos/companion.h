// Attribute bits and extended attributes of a file or directory, kept by the
// layer itself. EAs live in a companion host file beside the object:
// "NAME:ea" (":ea" inside a drive's root folder for the root). ":" is
// forbidden in OS/2 names, so no program ever sees a companion. The
// attribute bits live in a 4-byte host xattr on the object
// ("user.os2.attributes") where the host file system has user xattrs, and
// in the companion's header otherwise (and for a file a copy made with its
// EAs, until its bits change); so an object without EAs costs no extra host
// file, and changing its bits is one host call. Neither means:
// no EAs, and the attributes of an untouched object (files 0x20 archive,
// directories 0x10).
//
// Companion layout: "OS2E" magic, 32-bit attribute bits, then the object's
// FEA2LIST exactly as DosQueryPathInfo returns it (ealist.h).
#pragma once

#include <filesystem>

#include "ealist.h"
#include "host_files.h"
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
// Only the EAs (none without a companion); ERROR_EA_FILE_CORRUPT as above.
APIRET ReadEas(const std::filesystem::path& hostObject, EaSet& eas);
// Only the attribute bits (cheaper: stops after the header).
APIRET ReadAttributes(const std::filesystem::path& hostObject, bool isDirectory, ULONG& attributes);
// The host xattr alone: true when the object carries one.
bool ReadAttributeWord(const std::filesystem::path& hostObject, ULONG& attributes);
// The same from the companion alone, for a caller that knows there is one
// (a listing that met it); `attributes` stays as given when there is none.
APIRET ReadCompanionAttributes(const std::filesystem::path& hostObject, ULONG& attributes);
// The bits of a file not linked in yet (an unnamed file's descriptor), so
// that it appears with them: nothing for the default bits; ERROR_NOT_SUPPORTED
// where the host file system takes no word (the caller then writes them
// once the file has its name).
APIRET WriteUnnamedFileAttributes(int fd, ULONG attributes);
// Removes the companion that an earlier object of a name left behind, if any.
APIRET RemoveLeftCompanion(const std::filesystem::path& hostObject);
// The bits of a file just made (no EAs, no word yet); a companion that an
// earlier file of the name left behind goes.
APIRET WriteNewFileAttributes(const std::filesystem::path& hostObject, ULONG attributes);
// Writes the companion atomically (none without EAs) and the bits; removes
// both when meta is the default.
APIRET WriteMeta(const std::filesystem::path& hostObject, bool isDirectory, const ObjectMeta& meta);
// WriteMeta for a file the caller has just made (it has no attribute word
// yet): the bits and EAs in one host write where the host allows. The
// caller notes the new entry in its folder afterwards.
APIRET WriteNewObjectMeta(const std::filesystem::path& hostObject, const ObjectMeta& meta);
// The two halves of WriteNewObjectMeta for a file that has EAs, for a
// writer that fills a file on one thread and names it on another: the
// companion written whole into an unnamed host file of folder `dir` (none
// where the host has no unnamed files), and, once the object has its name,
// the companion given its name beside it. No reader sees it torn, and there
// is no temporary name to make and rename. The link is false when it could
// not be made (no /proc, a companion an earlier object of the name left in
// the way): the caller then writes the companion by name (WriteMeta).
APIRET MakeUnnamedCompanion(const std::filesystem::path& dir, const ObjectMeta& meta, UniqueFd& out);
bool LinkUnnamedCompanion(const UniqueFd& companion, const std::filesystem::path& hostObject);
// Changes the bits only; the EAs stay.
APIRET WriteAttributes(const std::filesystem::path& hostObject, bool isDirectory, ULONG attributes);
// Keep companions in step with their objects.
APIRET RemoveMeta(const std::filesystem::path& hostObject);
APIRET MoveMeta(const std::filesystem::path& from, const std::filesystem::path& to);
APIRET CopyMeta(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace os2::dos
