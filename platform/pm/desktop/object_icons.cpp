#include "object_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/resources.h"
#include "pm/image/icon_reader.h"
#include "wps/icon_maker.h"
#include "wps/wpobject.h"

namespace os2::pm {
namespace {

constexpr int kIconSide = 32;  // the system's icon size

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

HPOINTER PointerOfImage(const QImage& image) {
  QImage scaled = image.width() > kIconSide || image.height() > kIconSide
                      ? image.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      : image;
  QImage argb = scaled.convertToFormat(QImage::Format_ARGB32);
  IconPicture picture;
  picture.width = argb.width();
  picture.height = argb.height();
  for (int y = 0; y < argb.height(); ++y) {
    auto* line = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
    picture.argb.insert(picture.argb.end(), line, line + argb.width());
  }
  return CreatePointerFromPicture(picture);
}

// An icon file's or icon data's bytes: an OS/2 icon or pointer, or PNG.
HPOINTER PointerOfBytes(std::span<const std::byte> bytes) {
  if (!IsPng(bytes)) return CreatePointerFromIcon(bytes);
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG"))
    return 0;
  return PointerOfImage(image);
}

HPOINTER PointerOfIconData(WPObject* object) {
  ULONG size = object->wpQueryIconData(nullptr);
  if (size < sizeof(ICONINFO)) return 0;
  std::unique_ptr<std::byte[]> block(new std::byte[size]());
  auto* info = reinterpret_cast<PICONINFO>(block.get());
  info->cb = size;
  if (!object->wpQueryIconData(info)) return 0;
  if (info->fFormat == ICON_FILE && info->pszFileName) return PointerOfBytes(ReadOs2File(info->pszFileName));
  if (info->fFormat == ICON_RESOURCE) {
    const void* data = nullptr;
    ULONG length = 0;
    if (!info->hmod || DosGetResource(info->hmod, RT_POINTER, info->resid, &data) != NO_ERROR ||
        DosQueryResourceSize(info->hmod, RT_POINTER, info->resid, &length) != NO_ERROR)
      return 0;
    return PointerOfBytes({static_cast<const std::byte*>(data), length});
  }
  if (info->fFormat == ICON_DATA && info->pIconData)
    return PointerOfBytes({static_cast<const std::byte*>(info->pIconData), info->cbIconData});
  return 0;
}

// The shell's icon maker: the object's own icon, else its class's picture
// (drawing text needs the window layer's application).
HPOINTER MakeObjectPointer(WPObject* object) {
  if (!object) return 0;
  if (HPOINTER own = PointerOfIconData(object)) return own;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  return PointerOfImage(ClassPicture(object->somGetClassName()));
}

[[maybe_unused]] const bool kIconMakerInstalled = (os2::wps::SetIconMaker(&MakeObjectPointer), true);

}  // namespace

QImage ClassPicture(const char* className) {
  std::string name = className ? className : "";
  QImage picture(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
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

QPixmap PointerPixmap(HPOINTER pointer) {
  std::optional<IconPicture> picture = PointerPicture(pointer);
  if (!picture) return {};
  QImage image(reinterpret_cast<const uchar*>(picture->argb.data()), picture->width, picture->height,
               picture->width * 4, QImage::Format_ARGB32);
  QImage sized = image.width() == kIconSide && image.height() == kIconSide
                     ? image.copy()
                     : image.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return QPixmap::fromImage(sized);
}

QPixmap ObjectIcon(WPObject* object) {
  QPixmap picture = object ? PointerPixmap(object->wpQueryIcon()) : QPixmap();
  if (!picture.isNull()) return picture;
  return QPixmap::fromImage(ClassPicture(object ? object->somGetClassName() : ""));
}

}  // namespace os2::pm
