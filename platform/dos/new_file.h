// Files that appear whole under the first free name of a series: the
// numbered files that several stations add to one shared folder (a
// backup's data files). Beyond OS/2, which can only create a name first
// and fill it after.
//
// A NewFile is filled while it has no name (an unnamed host file, or an
// invisible temporary where the host has none), with its attribute bits
// set, and is then given a name only if that name is free (a link, which
// fails on a name taken). A name another writer took meanwhile costs no
// second copy: the same file tries the next name. No reader ever sees it
// half written, and a writer that dies leaves nothing behind.
//
// CopyFrom is the data half of DosCopy: the source is read under a
// deny-none share (it fails with 32 only while someone denies reading),
// the file keeps the source's last-write time and host permission bits,
// and the drive's capacity is checked. The source's extended attributes
// go with the copy, as DosCopy's do, and are also handed to the caller as a
// FEA2LIST (a damaged store fails with ERROR_EA_FILE_CORRUPT, as in DosCopy).
//
// Different NewFiles may be filled and published on different threads at
// once; on a drive of limited room the room a filled file takes counts from
// its fill on, so that files filled side by side never pass the limit
// together.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "ealist.h"
#include "host_files.h"
#include "os2def.h"
#include "paths.h"

namespace os2::dos {

class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes this a file still to be filled in OS/2 directory `directory`,
  // which must exist and be writable (3, 19, 21 ... otherwise). Once.
  APIRET In(std::string_view directory);
  // The same for a directory already resolved (a writer of many files
  // resolves their folder once).
  APIRET In(const ResolvedPath& directory);

  // The contents of OS/2 file `source`; its EAs go to `eas` (4 bytes for
  // none). Once per file, before Publish.
  APIRET CopyFrom(std::string_view source, Bytes& eas);
  // The same for a source already resolved.
  APIRET CopyFrom(const ResolvedPath& source, Bytes& eas);
  // The contents given. Once per file, before Publish.
  APIRET Write(std::span<const std::byte> contents);
  // The attribute bits the file has once published (archive by default).
  // Set on a filled file, they go on it at once where the host allows, so
  // that a file filled on another thread leaves Publish only its name.
  void SetAttributes(ULONG attributes);

  // Gives the filled file the name `name` in its directory, only if no
  // object of that name (in any case) is there: ERROR_OPEN_FAILED (110)
  // when it is taken, ERROR_FILE_EXISTS (80) when another writer took it
  // between the look and the link; either way the file may try another
  // name. Once published, the file is the folder's.
  APIRET Publish(std::string_view name);
  // Whether Publish gave the file its name.
  bool Published() const { return published_; }

 private:
  APIRET Open(mode_t mode);
  APIRET ReserveRoom(std::uint64_t size);
  void ReleaseRoom();
  APIRET WriteBitsBeforeName();
  APIRET WriteMetaOf(const NewName& target);

  ResolvedPath directory_;
  UniqueFd fd_;
  std::filesystem::path temporary_;  // the named stand-in where there are no unnamed files
  ULONG attributes_ = FILE_ARCHIVED;
  EaSet eas_;  // the copied source's, written with the bits at Publish
  UniqueFd companion_;  // their companion, made with the bits, linked at Publish
  std::uint64_t reserved_ = 0;  // room this unnamed file holds on a drive of limited room
  bool bitsOnFile_ = false;  // the bits are in the unnamed file's word already
  bool published_ = false;
};

}  // namespace os2::dos
