// Where an object's icon pointer (wpQueryIcon) comes from. Pictures are the
// window layer's: it installs the function that makes the pointer for an
// object from its icon data (ICONFILE, .ICON data, a module's pointer) or
// its class's picture. Without one wpQueryIcon answers 0, as there is no
// window to show an icon in.
#pragma once

#include "wptypes.h"

class WPObject;

namespace os2::wps {

using IconMaker = HPOINTER (*)(WPObject* object);
// Null: no icons. Before the first icon is asked for.
void SetIconMaker(IconMaker maker);
// The installed maker's pointer, which the object then owns; 0 without one.
HPOINTER MakeObjectIcon(WPObject* object);

}  // namespace os2::wps
