// The walk the selector's tree follows: the desktop that owns the object
// manager, then every object in each folder's order, descending into every
// folder except the drives and network folders. The fill thread of the
// selector window and objman's tree run it.
#pragma once

#include <functional>

#include "wps/wpfolder.h"

namespace wdobjcls {

// The outermost desktop holding the object (root folders do not count);
// else the object with the ID <WP_DESKTOP>.
WPObject* FindOwningDesktop(WPObject* object);

// Called for each object with its depth (the folder itself is depth 0);
// answering false stops the walk, as the stop event does.
using SelectorVisit = std::function<bool(WPObject* object, int depth)>;
// Visits `folder` (depth 0) and its tree; false when stopped.
bool WalkSelectorTree(WPFolder* folder, const SelectorVisit& visit);

}  // namespace wdobjcls
