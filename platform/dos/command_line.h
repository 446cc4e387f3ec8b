// Words of an OS/2 command line. DosExecPgm (dos.h) splits a program's
// argument text the way the OS/2 C runtime does; a program that builds
// such a text from separate words quotes each one with this, so that the
// split gives it back unchanged, blanks, quotes and backslashes included.
#pragma once

#include <string>
#include <string_view>

namespace os2::dos {

// The word in double quotes; a quote inside is escaped with a backslash,
// and the backslashes before a quote (or before the closing one) doubled.
std::string QuotedArgument(std::string_view argument);

}  // namespace os2::dos
