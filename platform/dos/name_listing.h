// Beyond OS/2: the names of the files in one folder that match an OS/2
// wildcard, without the status of each. A search (DosFindFirst) looks at
// every match, its attributes and size; in a shared folder of 100,000 data
// files that look is the whole cost, and a caller that only wants names
// (the highest number in use, which names are there) does not need it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os2def.h"

namespace os2::dos {

// The visible names of every file (never a directory) whatever its
// attribute bits, that `fileSpec` ("C:\ARCHIVE\*.DAT") matches, in the
// host's listing order (unsorted: only names are wanted). 0, or the error a search of the same
// specification gives (3 for a missing folder, 15, 21 ...); no match is
// an empty list.
APIRET ListFileNames(std::string_view fileSpec, std::vector<std::string>& names);

// The same names handed to `take` one by one, for a caller that keeps only
// what it learns from them (the highest number in use): a folder of a
// hundred thousand is not copied out. `take` must not call the layer (the
// folder's kept listing may be locked meanwhile).
APIRET ForEachFileName(std::string_view fileSpec, const std::function<void(std::string_view name)>& take);

}  // namespace os2::dos
