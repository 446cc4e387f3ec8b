// What a WDDESK run ends with: the operation did all it was asked; it
// could not start; it ran but failed or left items out (or /VERIFY found a
// set with problems).
#pragma once

namespace wddesk {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNotStarted = 1;
inline constexpr int kExitFailed = 2;

}  // namespace wddesk
