// Draws WDOBJED.ICO, the editor's icon (a sheet of object records with a
// pen, in the 16 colours of the system palette), written as the suite's
// other OS/2 colour icon files are.
#include <QImage>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "os2_icon_file.h"

namespace {

constexpr int kSize = 32;

enum Colour : std::uint8_t { kBlack = 0, kDarkBlue = 1, kGray = 7, kBlue = 9, kRed = 12, kYellow = 14, kWhite = 15 };

// Index -> (blue, green, red), the order of OS/2's RGB entries.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette = {{
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {204, 204, 204}, {128, 128, 128}, {255, 0, 0},  {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
}};

// Pixels top-down; -1 is transparent.
using Picture = std::array<std::array<int, kSize>, kSize>;

Picture Draw() {
  Picture picture;
  for (auto& row : picture) row.fill(-1);
  // The sheet.
  for (int y = 2; y < 30; ++y)
    for (int x = 5; x < 25; ++x) picture[y][x] = (y == 2 || y == 29 || x == 5 || x == 24) ? kBlack : kWhite;
  // Three records: a blue box and two lines of text each.
  for (int record = 0; record < 3; ++record) {
    const int top = 5 + record * 8;
    for (int y = top; y < top + 4; ++y)
      for (int x = 8; x < 12; ++x) picture[y][x] = kBlue;
    for (int x = 14; x < 22; ++x) picture[top][x] = kDarkBlue;
    for (int x = 14; x < 20; ++x) picture[top + 2][x] = kGray;
  }
  // The pen, from the lower right corner up to the left.
  for (int step = 0; step < 14; ++step) {
    const int x = 30 - step, y = 30 - step;
    picture[y][x] = step < 2 ? kBlack : kRed;
    picture[y - 1][x] = step < 2 ? kBlack : kYellow;
    if (x - 1 >= 0) picture[y][x - 1] = kRed;
  }
  return picture;
}

// The picture as an image: -1 transparent, the rest its palette colour.
QImage ImageOf(const Picture& picture) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int index = picture[y][x];
      const auto& [blue, green, red] = kPalette[index < 0 ? 0 : index];
      image.setPixel(x, y, index < 0 ? qRgba(0, 0, 0, 0) : qRgb(red, green, blue));
    }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ICO\n", argv[0]);
    return 1;
  }
  const std::vector<std::uint8_t> file = common::Os2ColourIcon(ImageOf(Draw()));
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}
