// Workplace object handles as the engine reads them: the shell's handle
// table in a system profile, the desktop directory of a workplace, and
// re-keying the folder entries of a user profile after a restore moved the
// desktop tree to new handles.
//
// The table is parsed here on its own (the engine reads what any shell
// wrote, it does not ask the shell's own code):
//  - `PM_Workplace:ActiveHandles` key `HandlesAppName` names the table's
//    application, else `PM_Workplace:Handles`; its keys BLOCK1, BLOCK2, ...
//    are read, one profile call each, up to the first missing number.
//  - In a block, records follow one another. Where "DRIV" (case ignored)
//    stands at the position or 4 bytes after it (a drive record, or the
//    first block's 4-byte header and then one), the parser moves to the next
//    "NODE" followed by the byte 1. Any other position holds a path record:
//    handle at +6, parent at +8, name length at +30 (low byte), name at +32,
//    n + 33 bytes in all. A record that does not fit in the rest of its
//    block ends the block (it is never joined with the next one).
//
// Results of QueryDesktopDirectory / QueryWorkplaceDesktop: the length of
// the path ("C:\Desktop"), 0 when it cannot be resolved. *size comes in as
// the buffer's size and goes out as the size the whole path needs with its
// zero byte (0 when unresolved); the buffer gets the path cut to fit, always
// zero-terminated. A record whose parent is missing ends the path where it
// was found. QueryWorkplaceDesktop does not create missing profile files: a
// file that is not there answers 0.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dos/os2def.h"
#include "prf/prf.h"

namespace wddesk {

struct HandleNode {
  USHORT handle = 0;
  USHORT parent = 0;  // 0 for a drive's root
  std::string name;   // one path component, or "C:" for a root
};

inline constexpr ULONG kHandleNodeFixedSize = 33;  // bytes of a record besides the name

// Appends the path records of one block to `nodes`.
void ParseHandleBlock(std::span<const std::byte> block, std::vector<HandleNode>& nodes);
// All path records of every block of the active table, in block and record order.
std::vector<HandleNode> ReadHandleTable(HINI systemProfile);
// The full path of a handle from the nodes (first record of a handle wins);
// "" when no record carries it.
std::string ResolveHandlePath(const std::vector<HandleNode>& nodes, USHORT handle);

// The running workplace: running system profile's table, running user
// profile's "<WP_DESKTOP>" location.
ULONG QueryDesktopDirectory(ULONG* size, char* buffer);
// Any workplace, given by its profile files (both opened, read, closed).
ULONG QueryWorkplaceDesktop(PCSZ userProfile, PCSZ systemProfile, ULONG* size, char* buffer);

struct FolderHandleRemap {
  ULONG oldHandle = 0;  // as the backup recorded it
  ULONG newHandle = 0;  // 0: asked for by path
  std::string newPath;
  std::optional<std::string> content;  // the folder's content block, once taken
};

// Answers the object handle of a path (the shell's WinQueryObject), 0 when none.
using QueryObjectFunction = std::function<ULONG(PCSZ path)>;

// Moves the folder entries of `userProfile` from old to new handles:
// `PM_Abstract:FldrContent` (key: low 16 bits of the handle, "%lX"),
// `PM_Workplace:Location` (4-byte values) and `PM_Workplace:FolderPos`
// (keys: handle "%lu" and a suffix, which is kept). Elements without a new
// handle ask `queryObject` for one first (skipped when it is empty). Entries
// that cannot be read stay where they are; an entry whose new key cannot
// be written is put back under its old key. A position key moves only when
// the old handle's digits are followed by a non-digit, so "12@1" never
// moves for handle 1.
void RemapFolderHandles(HINI userProfile, std::span<FolderHandleRemap> list,
                        const QueryObjectFunction& queryObject);

}  // namespace wddesk
