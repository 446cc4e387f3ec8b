#include "object_picture.h"

#include <QPainter>
#include <string>

namespace wdobjcls {

QPixmap ObjectPicture(const char* className) {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x2E, 0x6E, 0xB5));
  painter.setPen(QPen(QColor(0x1B, 0x3F, 0x6A), 2));
  painter.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(16);
  painter.setFont(font);
  std::string name = className ? className : "";
  char letter = name.size() > 2 && name.rfind("WP", 0) == 0 ? name[2] : name.empty() ? '?' : name[0];
  painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QString(QChar(letter)));
  return picture;
}

}  // namespace wdobjcls
