// Replacing files that must never be seen torn (profiles, CONFIG.SYS,
// control files): the new contents go to a temporary file beside the target,
// are flushed, and are renamed over it, so a reader sees the old file or
// the new one and a crash leaves one of the two.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "os2def.h"

namespace os2::dos {

enum class Durability {
  Flushed,    // on disk before the rename: survives a crash (profiles, CONFIG.SYS)
  RenameOnly  // atomic for every reader, but a crash may leave the old file
};

// Host-level: writes `contents` to `target` atomically. The temporary name
// holds a ':' so no OS/2 program can ever see it, and names this host and
// process ("NAME:tmp.<host>.<pid>.<n>"): the first write of a target in a
// process removes the temporaries of it that killed processes of this host
// left. For side files (a ':' in the target's name, the companions) that
// is done once per folder and process, for all of that folder's side files
// at once: a folder may get thousands of new ones.
APIRET WriteHostFileAtomically(const std::filesystem::path& target, std::span<const std::byte> contents,
                               Durability durability = Durability::Flushed);

// OS/2-level: the same for an OS/2 path. The file keeps its EAs and
// attributes and gets the archive bit; a read-only file fails with 5.
APIRET ReplaceFileContents(std::string_view path, std::span<const std::byte> contents);

// Renames `source` over `target` in one step (both OS/2 paths on one drive),
// replacing the target if it exists; the source's EAs and attributes go
// with it. A read-only target fails with 5.
APIRET ReplaceFile(std::string_view source, std::string_view target);

}  // namespace os2::dos
