// Pictures of shell objects for the desktop view and the object manager.
// An object's icon is its pointer (wpQueryIcon), which this module makes
// for the shell (it installs itself as the shell's icon maker when the
// library is loaded): from the object's ICONFILE or icon data, read as an
// OS/2 icon or PNG, from a module's pointer resource, else from the picture
// the project draws for its class. Every window shows pointers through
// PointerPixmap, so a pointer shows the same wherever it appears.
#pragma once

#include <QImage>
#include <QPixmap>

#include "pm/pointers.h"

class WPObject;

namespace os2::pm {

// The project's own picture for a class: a tile in the class's colour with
// its letter (WPProgram: P).
QImage ClassPicture(const char* className);
// The one mapping of a pointer to a picture, at 32x32; null for none.
QPixmap PointerPixmap(HPOINTER pointer);
// PointerPixmap of the object's icon (the class picture without one).
QPixmap ObjectIcon(WPObject* object);

}  // namespace os2::pm
