// The Paths page's work without its window: the copies it takes when it
// opens, and what a change of either field does (applied at once, on every
// keystroke). The page's window (windows/paths_page.h) calls these.
#pragma once

#include <string>

#include "ksobjman.h"

namespace wdobjcls {

inline constexpr ULONG kIconDirectoryField = 4402;
inline constexpr ULONG kSaveDirectoryField = 4404;
inline constexpr ULONG kUndoButton = 4405;
inline constexpr ULONG kPathsHelpButton = 4406;

// Fills the page data's copies from the manager.
void OpenPathsPage(PathsPageData* page);
// A field's new text: stored on the manager when it differs (case
// ignored), and written to the suite profile when it is not empty.
void PathsFieldChanged(PathsPageData* page, ULONG field, const std::string& text);

}  // namespace wdobjcls
