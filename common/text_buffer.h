// Caller-supplied text buffers, as the OS/2-style interfaces take them.
#pragma once

#include <string_view>

#include "dos/os2def.h"

namespace common {

// Copies `text` and a zero byte into `buffer` of `bufferSize` bytes, cut
// short to fit; nothing for a null buffer or a size of 0.
void CopyWithZero(std::string_view text, ULONG bufferSize, char* buffer);

}  // namespace common
