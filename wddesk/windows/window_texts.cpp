#include "window_texts.h"

#include <QFontMetrics>
#include <QObject>

#include <vector>

#include "engine/strings.h"

namespace wddesk::windows {

QString StringText(ULONG id, ULONG bufferSize) {
  std::vector<char> buffer(bufferSize, '\0');
  LoadWddeskString(0, id, static_cast<LONG>(buffer.size()), buffer.data());
  return QString::fromLocal8Bit(buffer.data());
}

QString MenuText(const char* text) {
  QString out = QString::fromLatin1(text);
  out.replace('&', "&&");
  out.replace('~', '&');
  return out;
}

std::string Local8(const QString& text) { return text.toLocal8Bit().toStdString(); }
QString FromLocal8(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

ULONG ObjectId(const QObject* object) {
  if (!object) return 0;
  bool ok = false;
  const ULONG id = object->objectName().toULong(&ok);
  return ok ? id : 0;
}

QString IdName(ULONG id) { return QString::number(id); }

DialogUnits::DialogUnits(const QFontMetrics& metrics, int dialogHeight)
    : charWidth_(metrics.averageCharWidth()), charHeight_(metrics.height()), dialogHeight_(dialogHeight) {}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(dialogHeight_ - y - height), X(width), Y(height));
}

}  // namespace wddesk::windows
