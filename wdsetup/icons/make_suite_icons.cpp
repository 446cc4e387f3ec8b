// Draws the workplace manager's icon files into the distribution folder:
// WDDESK.ICO (the workplace manager: several desktops kept side by side),
// WPBACKUP.ICO, WPRESTOR.ICO and WPRESET.ICO (the pictures of WDDESK's own
// Backup, Restore and Reset buttons) and DESKTOP.ICO (one desktop, the
// picture of a switch icon), each 32 by 32 in 24-bit colour.
//
// Usage: make_suite_icons FOLDER
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "icons.h"
#include "os2_icon_file.h"
#include "suite_pictures.h"

namespace {

constexpr int kSize = wddesk::windows::kIconSize;

using Drawing = std::function<void(QPainter&)>;

// WDDESK's button picture of that id.
Drawing ButtonPicture(ULONG id) {
  return [id](QPainter& p) { p.drawPixmap(0, 0, wddesk::windows::WddeskIcon(id).pixmap(kSize, kSize)); };
}

// Three desktops, one behind the other.
void DrawWorkplaces(QPainter& p) {
  for (int i = 0; i < 3; ++i) common::DrawScreen(p, QRectF(1 + 6 * i, 1 + 5 * i, 18, 18));
}

// A screen showing a desktop: a column of object icons and a window.
void DrawDesktop(QPainter& p) {
  common::DrawScreen(p, QRectF(1, 2, 30, 30));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 250, 240));
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6, 6 + 5 * i, 3, 3));
  p.drawRect(QRectF(12, 8, 13, 10));
  p.setBrush(common::kPictureInk);
  p.drawRect(QRectF(12, 8, 13, 2.5));
}

QImage Picture(const Drawing& draw) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  painter.end();
  return image;
}

bool Write(const std::string& path, const QImage& picture) {
  const std::vector<std::uint8_t> file = common::Os2ColourIcon(picture);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (out) return true;
  std::fprintf(stderr, "make_suite_icons: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // Drawing needs no screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  const struct {
    const char* name;
    Drawing draw;
  } icons[] = {
      {"WDDESK.ICO", DrawWorkplaces}, {"WPBACKUP.ICO", ButtonPicture(100)}, {"WPRESTOR.ICO", ButtonPicture(200)},
      {"WPRESET.ICO", ButtonPicture(400)}, {"DESKTOP.ICO", DrawDesktop},
  };
  for (const auto& icon : icons)
    if (!Write(std::string(argv[1]) + "/" + icon.name, Picture(icon.draw))) return 1;
  return 0;
}
