/*
 * Paints the program's icons in code. WddeskIcon prepares a transparent pixmap, Draw paints the
 * picture that belongs to the id, and the result is wrapped in a QIcon. Draw combines the suite's
 * screen, box and arrow with the sheet, letter and folder drawn here, placed in pixels of the 32
 * by 32 square. The local helpers leave their pen and brush set on the painter, so a picture that
 * adds its own strokes sets its pen after calling them.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>

#include "suite_pictures.h"

namespace wddesk::windows {

namespace {

using common::DrawArrow;
using common::DrawBox;
using common::DrawScreen;

const QColor kInk = common::kPictureInk;
const QColor kDesk = common::kPictureDesk;
const QColor kPaper(250, 250, 240);
const QColor kGo = common::kPictureGo;
const QColor kStop(200, 40, 40);

void DrawSheet(QPainter& p, QRectF r, int lines) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kPaper);
  p.drawRect(r);
  p.setPen(QPen(QColor(120, 120, 140), 1));
  for (int i = 1; i <= lines; ++i) {
    // Dividing by lines + 1 leaves equal gaps above, between and below the lines. A sheet 24 high
    // with top 2 and 4 lines has gaps of 4.8, so the lines lie at 6.8, 11.6, 16.4 and 21.2.
    const double y = r.top() + i * r.height() / (lines + 1);
    p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
  }
}

void DrawLetter(QPainter& p, QRectF r, const QString& letter, QColor colour) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(colour);
  p.drawEllipse(r);
  QFont font = p.font();
  font.setBold(true);
  // The size is in pixels so that the letter keeps its proportion to the circle whatever the
  // screen's resolution: a height of 30 gives 21.
  font.setPixelSize(static_cast<int>(r.height() * 0.7));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, letter);
}

void DrawFolder(QPainter& p, QRectF r) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(240, 200, 90));
  QPainterPath path;
  // The outline starts with the tab, which covers the left 40 percent and slopes down to the body
  // at half the width. For the rectangle (1, 4, 24, 20) the tab runs at y 8 from x 1 to 10.6 and
  // meets the body at (13, 12).
  path.moveTo(r.left(), r.top() + 4);
  path.lineTo(r.left() + r.width() * 0.4, r.top() + 4);
  path.lineTo(r.left() + r.width() * 0.5, r.top() + 8);
  path.lineTo(r.right(), r.top() + 8);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.drawPath(path);
}

void Draw(QPainter& p, ULONG id) {
  // The margin of one pixel keeps the 1.5 wide outlines from being cut off at the edge.
  const QRectF all(1, 1, kIconSize - 2, kIconSize - 2);
  switch (id) {
    case 100:  // backup: the desktop goes into the archive
      DrawScreen(p, QRectF(1, 1, 16, 16));
      DrawBox(p, QRectF(14, 18, 17, 13));
      DrawArrow(p, QPointF(12, 12), QPointF(22, 21), kGo);
      break;
    case 200:  // restore: out of the archive onto the desktop
      DrawBox(p, QRectF(1, 18, 17, 13));
      DrawScreen(p, QRectF(15, 1, 16, 16));
      DrawArrow(p, QPointF(12, 21), QPointF(21, 11), kGo);
      break;
    case 300: DrawLetter(p, all, "?", kDesk); break;
    case 400:  // reset: from one desktop to another
      DrawScreen(p, QRectF(1, 6, 13, 13));
      DrawScreen(p, QRectF(18, 14, 13, 13));
      DrawArrow(p, QPointF(9, 24), QPointF(16, 24), kGo);
      DrawArrow(p, QPointF(23, 9), QPointF(16, 9), kGo);
      break;
    case 500: DrawLetter(p, all, "i", kGo); break;
    case 600:  // delete
      DrawBox(p, QRectF(3, 12, 20, 17));
      // The cross is drawn after the box so that it lies over the box's upper right corner.
      p.setPen(QPen(kStop, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(16, 4), QPointF(29, 17));
      p.drawLine(QPointF(29, 4), QPointF(16, 17));
      break;
    case 700:  // archive location
      DrawFolder(p, QRectF(1, 4, 24, 20));
      DrawBox(p, QRectF(15, 18, 15, 12));
      break;
    case 800:  // additional files
      DrawSheet(p, QRectF(3, 2, 18, 24), 4);
      // The second sheet is filled, so it covers part of the first and the two look stacked.
      DrawSheet(p, QRectF(10, 7, 18, 24), 4);
      p.setPen(QPen(kGo, 3));
      p.drawLine(QPointF(19, 15), QPointF(19, 25));
      p.drawLine(QPointF(14, 20), QPointF(24, 20));
      break;
    case 900:  // preferences: a row of switches
      p.setPen(QPen(kInk, 1.5));
      for (int i = 0; i < 3; ++i) {
        // Gives the rows y 5, 14 and 23; the last box ends at 30, inside the pixmap.
        const double y = 5 + i * 9;
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, y, 7, 7));
        p.setPen(QPen(kGo, 2));
        // The middle box stays without a tick, so the row shows switches both on and off.
        if (i != 1) {
          p.drawLine(QPointF(4, y + 4), QPointF(6, y + 6));
          p.drawLine(QPointF(6, y + 6), QPointF(10, y));
        }
        // Back to the ink pen for the line beside the box and for the next box, whose outline
        // would otherwise be drawn in the tick's colour.
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(14, y + 3.5), QPointF(29, y + 3.5));
      }
      break;
    case 1000:  // log file: a written sheet and a pen
      DrawSheet(p, QRectF(4, 2, 20, 28), 6);
      p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(29, 8), QPointF(17, 26));
      break;
    case 7500: DrawScreen(p, all); break;
    default: break;
  }
}

}  // namespace

QIcon WddeskIcon(ULONG id) {
  QPixmap pixmap(kIconSize, kIconSize);
  // A new pixmap has undefined contents, so it must be cleared before painting; whatever Draw
  // leaves untouched stays transparent.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  Draw(painter, id);
  // Ends painting before the icon takes the pixmap, which would otherwise be copied while a
  // painter is still active on it.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace wddesk::windows
