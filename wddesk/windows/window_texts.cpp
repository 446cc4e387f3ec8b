/*
 * Converts between 8-bit texts and Qt strings through os2::pm, reads string-table entries through
 * a buffer of limited size, and maps object names to ids and dialog units to pixels.
 */
#include "window_texts.h"

#include <QFontMetrics>
#include <QObject>

#include <vector>

#include "engine/strings.h"
#include "pm/windows.h"

namespace wddesk::windows {

QString StringText(ULONG id, ULONG bufferSize) {
  // Filled with zeros, so a load that writes nothing reads as an empty text; bufferSize must be at
  // least 1.
  std::vector<char> buffer(bufferSize, '\0');
  LoadWddeskString(0, id, static_cast<LONG>(buffer.size()), buffer.data());
  return FromLocal8(buffer.data());
}

QString MenuText(const char* text) { return os2::pm::QtText(text); }

std::string Local8(const QString& text) { return os2::pm::PlatformText(text); }
QString FromLocal8(const std::string& text) { return os2::pm::QtPlainText(text); }

common::ProductText WddeskProductText(std::string_view versionLine) {
  return {Local8(StringText(kStrProductName, 80)), Local8(StringText(kStrProductTitle, 80)), std::string(versionLine)};
}

ULONG ObjectId(const QObject* object) {
  if (!object) return 0;
  bool ok = false;
  const ULONG id = object->objectName().toULong(&ok);
  return ok ? id : 0;
}

QString IdName(ULONG id) { return QString::number(id); }

DialogUnits::DialogUnits(const QFontMetrics& metrics, int dialogHeight)
    : charWidth_(metrics.averageCharWidth()), charHeight_(metrics.height()), dialogHeight_(dialogHeight) {}

// Qt counts y from the top, so the box is flipped: with a dialog 200 units tall, y 10 and height
// 14 put the top at unit 176, which is pixel 352 for a character height of 16.
QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(dialogHeight_ - y - height), X(width), Y(height));
}

}  // namespace wddesk::windows
