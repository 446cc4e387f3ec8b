// Where VIEW finds its books and topics. A book is a help library (the
// project's own text format, help_library.h) named .INF. No windows here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pm/help_library.h"

namespace book_viewer {

// "WDDESK+WPSGUIDE" gives both names; empty parts are dropped.
std::vector<std::string> SplitBookNames(std::string_view books);

// The full OS/2 path of a book, empty when there is none. ".INF" is added
// to a name without an extension. A name with a drive or a directory is
// taken as given; a bare name is looked for in the current directory, then
// in the directories of the BOOKSHELF variable, then of HELP (";" lists of
// OS/2 directories, as CONFIG.SYS's SET lines give them).
std::string FindBook(std::string_view name);
// Whether FindBook looks along the paths for the name (it has no drive or
// directory).
bool IsBareName(std::string_view name);

// The first panel whose index term contains `topic` (case ignored), else
// the first whose title does; 0 when none does. `topic` is UTF-8, as the
// book's text is.
USHORT FindTopic(const os2::pm::HelpLibrary& book, std::string_view topic);

}  // namespace book_viewer
