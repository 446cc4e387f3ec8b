// The project's own picture for an object of a class: a tile with the
// class's letter (WPProgram: P), drawn, never read from elsewhere.
#pragma once

#include <QPixmap>

namespace wdobjcls {
QPixmap ObjectPicture(const char* className);
}  // namespace wdobjcls
