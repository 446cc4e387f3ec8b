// OS/2 names and texts are bytes in the machine's code page (system.conf
// codepage, 850 by default); host names are UTF-8. Names cross between the
// two here, with iconv, and nowhere else. ASCII reads the same in both, so
// a name of ASCII only is passed through untouched.
//
// Case: OS/2 compares names without regard to case by the code page's own
// rules (in 850 "ü" and "Ü" are one letter). UpperOs2Name maps every byte
// that has an upper-case form in the same code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "os2def.h"

namespace os2::dos {

// Whether names and texts can be converted for this code page.
bool CodePageSupported(ULONG codepage);

// The OS/2 form of a host (UTF-8) name; nothing when some character has no
// form in the code page (or the name is no UTF-8): such a name is invisible.
std::optional<std::string> HostNameToOs2(std::string_view hostName, ULONG codepage);
// The host (UTF-8) form of an OS/2 name; nothing for a byte the code page
// leaves undefined.
std::optional<std::string> Os2NameToHost(std::string_view os2Name, ULONG codepage);

// Upper case by the code page's rules.
std::string UpperOs2Name(std::string_view name, ULONG codepage);
char UpperOs2Char(char c, ULONG codepage);

// The code page of this process's system: 850 until a system is loaded,
// which sets it (CurrentSystem in prefix.h).
ULONG CurrentCodePage();
void SetCurrentCodePage(ULONG codepage);

// The conversions for the current code page, as the drive layer uses them.
std::optional<std::string> Os2FormOfHostName(std::string_view hostName);
std::optional<std::string> HostFormOfOs2Name(std::string_view os2Name);

}  // namespace os2::dos
