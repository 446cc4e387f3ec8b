// The suite's own pictures, drawn for the project: the pieces its icons are
// made of (a screen showing a desktop, an archive box, an arrow) and the
// product bitmap (resource 1103) of the product information dialog.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace common {

inline const QColor kPictureInk(30, 40, 70);
inline const QColor kPictureDesk(0, 110, 160);
inline const QColor kPictureGo(30, 150, 60);

// A small monitor showing a desktop.
void DrawScreen(QPainter& p, QRectF r);
// An archive box with its lid.
void DrawBox(QPainter& p, QRectF r);
void DrawArrow(QPainter& p, QPointF from, QPointF to, QColor colour);

// Two desktops and the archive between them: 96 by 64 pixels.
QPixmap ProductBitmap();

}  // namespace common
