#include "object_icons.h"

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/resources.h"
#include "pm/image/icon_reader.h"
#include "wps/wpobject.h"

namespace os2::pm {
namespace {

QColor ClassColour(const std::string& name) {
  if (name.find("Folder") != std::string::npos || name == "WPDesktop") return QColor(0xC8, 0x8A, 0x1E);
  if (name == "WPProgram") return QColor(0x2E, 0x6E, 0xB5);
  if (name == "WPShadow") return QColor(0x6A, 0x6A, 0x6A);
  if (name == "WPDrives" || name == "WPRootFolder" || name == "WPNetwork") return QColor(0x3A, 0x8A, 0x4A);
  return QColor(0x7A, 0x3E, 0xA8);
}

std::vector<std::byte> ReadOs2File(const char* name) {
  std::vector<std::byte> bytes;
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(name, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE) != NO_ERROR)
    return bytes;
  std::byte chunk[4096];
  ULONG got = 0;
  while (bytes.size() < (1u << 20) && DosRead(file, chunk, sizeof chunk, &got) == NO_ERROR && got > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  DosClose(file);
  return bytes;
}

QPixmap PictureOf(const std::vector<std::byte>& bytes) {
  if (IsPng(bytes)) {
    QImage image;
    if (image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG"))
      return QPixmap::fromImage(image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return {};
  }
  std::optional<IconPicture> icon = ReadOs2Icon(bytes);
  if (!icon) return {};
  QImage image(reinterpret_cast<const uchar*>(icon->argb.data()), icon->width, icon->height, icon->width * 4,
               QImage::Format_ARGB32);
  return QPixmap::fromImage(image.copy().scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A pointer resource of a module, read as an icon.
QPixmap ModulePointer(HMODULE module, ULONG id) {
  const void* data = nullptr;
  ULONG size = 0;
  if (!module || DosGetResource(module, RT_POINTER, id, &data) != NO_ERROR ||
      DosQueryResourceSize(module, RT_POINTER, id, &size) != NO_ERROR)
    return {};
  auto* bytes = static_cast<const std::byte*>(data);
  return PictureOf(std::vector<std::byte>(bytes, bytes + size));
}

}  // namespace

QPixmap ClassPicture(const char* className) {
  std::string name = className ? className : "";
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor colour = ClassColour(name);
  painter.setBrush(colour);
  painter.setPen(QPen(colour.darker(160), 2));
  painter.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(16);
  painter.setFont(font);
  char letter = name.size() > 2 && name.rfind("WP", 0) == 0 ? name[2] : name.empty() ? '?' : name[0];
  painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QString(QChar(letter)));
  return picture;
}

QPixmap ObjectIcon(WPObject* object) {
  if (!object) return ClassPicture("");
  ULONG size = object->wpQueryIconData(nullptr);
  if (size >= sizeof(ICONINFO)) {
    std::unique_ptr<std::byte[]> block(new std::byte[size]());
    auto* info = reinterpret_cast<PICONINFO>(block.get());
    info->cb = size;
    if (object->wpQueryIconData(info)) {
      QPixmap picture;
      if (info->fFormat == ICON_FILE && info->pszFileName) picture = PictureOf(ReadOs2File(info->pszFileName));
      if (info->fFormat == ICON_RESOURCE) picture = ModulePointer(info->hmod, info->resid);
      if (info->fFormat == ICON_DATA && info->pIconData) {
        auto* bytes = static_cast<const std::byte*>(info->pIconData);
        picture = PictureOf(std::vector<std::byte>(bytes, bytes + info->cbIconData));
      }
      if (!picture.isNull()) return picture;
    }
  }
  return ClassPicture(object->somGetClassName());
}

}  // namespace os2::pm
