// Moving a file or a directory tree to another drive, which DosMove cannot
// do (17): a copy first (data, attributes, EAs, the whole tree, DosCopy),
// and only once it is complete the deletion of the source. A copy that
// fails is removed again and the source stays as it was; before anything is
// copied the source must be deletable (its drive writable, no file of it
// held open), so a move does not end with the object in both places.
#pragma once

#include <string>

#include "dos/os2def.h"

namespace os2::wps {

// Full OS/2 paths; `to` must not exist. NO_ERROR, or the first failure
// (19 write-protected, 112 disk full, 32 a file held open ...).
APIRET MoveAcrossDrives(const std::string& from, const std::string& to);

}  // namespace os2::wps
