// Case-insensitive replacement of text, used to carry drive letters and
// directories from one workplace into another ("C:\OS2" into "D:\OS2").
//
// Only the first occurrence is replaced; callers loop while TRUE comes back.
// An empty search text counts as missing (it would occur everywhere and
// such a loop would never end).
#pragma once

#include <string>
#include <string_view>

#include "dos/os2def.h"

namespace common {

// Replaces the first occurrence of `search` in the zero-terminated text of a
// buffer of `bufferSize` bytes; the result is cut to bufferSize - 1
// characters and ended by a zero byte. FALSE, text unchanged, without an
// occurrence or when an argument is missing.
BOOL ReplaceText(char* text, ULONG bufferSize, PCSZ search, PCSZ replacement);

// The same on a string, which grows as needed.
BOOL ReplaceText(std::string& text, std::string_view search, std::string_view replacement);

}  // namespace common
