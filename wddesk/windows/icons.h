// WDDESK's pictures, drawn for the project: the button icons (pointer
// resources 100 to 1000) and the window icon (7500). The product bitmap is
// the suite's (suite_pictures.h).
#pragma once

#include <QIcon>
#include <QPixmap>

#include "dos/os2def.h"

namespace wddesk::windows {

inline constexpr int kIconSize = 32;

// Ids 100 backup, 200 restore, 300 help, 400 reset, 500 product
// information, 600 delete, 700 archive location, 800 additional files,
// 900 preferences, 1000 log file, 7500 the window's own. Another id gives
// an empty icon.
QIcon WddeskIcon(ULONG id);

}  // namespace wddesk::windows
