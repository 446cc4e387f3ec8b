// The mark a restore leaves on the desktop directory of the slot it fills,
// so that a restore that was killed half-way can be told from a workplace.
//
// The mark is an extended attribute of the desktop directory
// (WENDARO.RESTORING, ASCII text: the owner text of archive_leftovers.h,
// this station's host and process). The restore sets it as soon as it has
// made the directory and removes it once every record is in, before the
// workplace is made the running one. The next restore that meets a slot
// marked by a process that no longer runs on this station empties it and
// takes it as free.
#pragma once

#include <string_view>

#include "dos/os2def.h"

namespace wddesk {

APIRET MarkSlotInRestore(std::string_view desktopDirectory);
void ClearSlotMark(std::string_view desktopDirectory);
// Whether the directory carries the mark of a restore that no longer runs.
bool LeftByGoneRestore(std::string_view desktopDirectory);

}  // namespace wddesk
