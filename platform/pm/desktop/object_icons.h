// Pictures of shell objects for the desktop view and the object manager:
// an object's own icon (its ICONFILE, its icon data, read as an OS/2 icon
// or PNG), else the picture the project draws for its class.
#pragma once

#include <QPixmap>

class WPObject;

namespace os2::pm {

// The project's own picture for a class: a tile in the class's colour with
// its letter (WPProgram: P).
QPixmap ClassPicture(const char* className);
// The object's icon at 32x32.
QPixmap ObjectIcon(WPObject* object);

}  // namespace os2::pm
