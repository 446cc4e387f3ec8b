// Page 4400, "Object Manager Paths", of the object manager's settings
// notebook: the default save directory (4404) and the icon directory
// (4402), applied as typed; Undo (4405) and Help (4406).
#pragma once

#include <QWidget>

#include "wdobjcls/ksobjman.h"

namespace wdobjcls {

// The page for the block AddPathsPage gave the notebook; it frees the
// block (wpFreeMem) when it goes.
QWidget* CreatePathsPage(PathsPageData* page, QWidget* parent = nullptr);

}  // namespace wdobjcls
