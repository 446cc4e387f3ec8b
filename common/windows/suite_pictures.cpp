#include "suite_pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace common {

void DrawScreen(QPainter& p, QRectF r) {
  p.setPen(QPen(kPictureInk, 1.5));
  p.setBrush(QColor(210, 210, 215));
  const QRectF body(r.left(), r.top(), r.width(), r.height() * 0.75);
  p.drawRoundedRect(body, 2, 2);
  p.setBrush(kPictureDesk);
  p.drawRect(body.adjusted(r.width() * 0.1, r.height() * 0.1, -r.width() * 0.1, -r.height() * 0.1));
  p.setBrush(QColor(160, 160, 165));
  p.drawRect(QRectF(r.center().x() - r.width() * 0.2, body.bottom() + 1, r.width() * 0.4, r.height() * 0.12));
}

void DrawBox(QPainter& p, QRectF r) {
  p.setPen(QPen(kPictureInk, 1.5));
  p.setBrush(QColor(200, 150, 60));
  p.drawRect(r);
  p.drawLine(QPointF(r.left(), r.top() + r.height() / 3), QPointF(r.right(), r.top() + r.height() / 3));
}

void DrawArrow(QPainter& p, QPointF from, QPointF to, QColor colour) {
  p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
  const QPointF n(-d.y(), d.x());
  QPainterPath head;
  head.moveTo(to + d * 3);
  head.lineTo(to - d * 5 + n * 5);
  head.lineTo(to - d * 5 - n * 5);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(head);
}

QPixmap ProductBitmap() {
  QPixmap pixmap(96, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawScreen(p, QRectF(2, 10, 40, 40));
  DrawScreen(p, QRectF(54, 10, 40, 40));
  DrawBox(p, QRectF(34, 38, 28, 22));
  DrawArrow(p, QPointF(30, 22), QPointF(64, 22), kPictureGo);
  return pixmap;
}

}  // namespace common
