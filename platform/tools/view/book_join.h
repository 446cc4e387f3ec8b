// Several books shown as one ("VIEW WDDESK+WPSGUIDE"): each book keeps its
// panels, contents levels and index, in the order named. Books number
// their panels on their own (the suite's all start at 1), so a later
// book's panel whose id is taken gets the next free one, and its links and
// keys panel follow it. No windows here.
#pragma once

#include <vector>

#include "pm/help_library.h"

namespace book_viewer {

// The first book's panels as they are, then each later one's. A book whose
// panels no longer fit (65,535 ids in all) is left out, with those after it.
os2::pm::HelpLibrary JoinBooks(std::vector<os2::pm::HelpLibrary> books);

}  // namespace book_viewer
