// Texts and geometry shared by WDDESK's windows: string-table texts as Qt
// strings, menu texts with OS/2's "~" mnemonic marks, object names made of
// ids, and the main window's dialog units.
#pragma once

#include <QRect>
#include <QString>

#include <string>
#include <string_view>

#include "dos/os2def.h"
#include "product_information.h"

class QFontMetrics;
class QObject;
class QWidget;

namespace wddesk::windows {

// The text of a string id ("" for an unknown id), cut as a buffer of
// `bufferSize` characters with its zero byte cuts it.
QString StringText(ULONG id, ULONG bufferSize = 256);
// "~Backup..." -> "&Backup...".
QString MenuText(const char* text);
std::string Local8(const QString& text);
QString FromLocal8(const std::string& text);

// The product information box's texts: strings 128 and 129 and the version
// line built at start-up.
common::ProductText WddeskProductText(std::string_view versionLine);

// The object's id (its object name as a number); 0 when it has none.
ULONG ObjectId(const QObject* object);
QString IdName(ULONG id);

// Dialog units: x * average character width / 4, y * character height / 8,
// y counted from the bottom of a dialog `dialogHeight` units tall.
class DialogUnits {
 public:
  DialogUnits(const QFontMetrics& metrics, int dialogHeight);
  QRect Rect(int x, int y, int width, int height) const;
  int X(int units) const { return units * charWidth_ / 4; }
  int Y(int units) const { return units * charHeight_ / 8; }

 private:
  int charWidth_;
  int charHeight_;
  int dialogHeight_;
};

}  // namespace wddesk::windows
