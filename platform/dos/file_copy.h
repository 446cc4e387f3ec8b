// Beyond OS/2: a file copy that gives the copy its final attribute bits and
// EAs in the same step. A restore copies each file out of the archive and
// then sets its bits and its EAs; done as DosCopy and two DosSetPathInfo
// calls, every object's attributes and EAs would be written three times.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "os2def.h"

namespace os2::dos {

struct ResolvedPath;

// As DosCopy(source, target, DCPY_EXISTING) of one file (data, last-write
// time, EAs, host permission bits), but the copy's attribute bits are
// `attributes` (read-only, hidden, system, archive; no archive bit is
// added), and the FEA2LIST `eas` (empty: none) is set over the EAs it
// takes from the source as DosSetPathInfo level 2 would set it. A
// read-only target is replaced too, since its bits are replaced. A damaged
// list or a bad EA name (255, 254) fails before anything is written; other
// errors are DosCopy's and 275 (the EAs do not fit). A failure leaves no
// file where there was none. The new file's data is sent on its way to the
// disk at once, not waited for (the restore flushes once, at its end).
APIRET CopyFileAs(std::string_view source, std::string_view target, ULONG attributes,
                  std::span<const std::byte> eas);

// The same for a copy out of one resolved directory into another
// (`sourceDirectory` + `sourceName` onto `targetDirectory` + `targetName`),
// for a caller that copies many files out of one folder into folders it
// makes one after the other: a new target in a folder whose names are
// known costs no look-up of its own.
APIRET CopyFileAs(const ResolvedPath& sourceDirectory, std::string_view sourceName,
                  const ResolvedPath& targetDirectory, std::string_view targetName, ULONG attributes,
                  std::span<const std::byte> eas);

}  // namespace os2::dos
