#include "os2_icon_file.h"

#include <QColor>
#include <QImage>

namespace common {
namespace {

constexpr unsigned kFileHeader = 14;
constexpr unsigned kInfoHeader = 12;
constexpr unsigned kMaskPalette = 2 * 3;

unsigned RowBytes(unsigned width, unsigned bits) { return (width * bits + 31) / 32 * 4; }

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutHeader(std::vector<std::uint8_t>& out, unsigned offBits, unsigned cx, unsigned cy, unsigned bits) {
  out.push_back('C');
  out.push_back('I');
  Put32(out, kFileHeader + kInfoHeader);
  Put16(out, cx / 2);  // hot spot
  Put16(out, cy / 2);
  Put32(out, offBits);
  Put32(out, kInfoHeader);
  Put16(out, cx);
  Put16(out, cy);
  Put16(out, 1);  // planes
  Put16(out, bits);
}

bool Transparent(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) < 128; }

// One mask half: XOR all clear, AND set where the picture is transparent.
void PutMask(std::vector<std::uint8_t>& out, const QImage& image, bool andMask) {
  const unsigned padding = RowBytes(image.width(), 1) - (image.width() + 7) / 8;
  for (int y = image.height() - 1; y >= 0; --y) {
    for (int byte = 0; byte < (image.width() + 7) / 8; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8 && byte * 8 + bit < image.width(); ++bit)
        if (andMask && Transparent(image, byte * 8 + bit, y)) bits |= 0x80 >> bit;
      out.push_back(bits);
    }
    out.insert(out.end(), padding, 0);
  }
}

void PutColours(std::vector<std::uint8_t>& out, const QImage& image) {
  const unsigned padding = RowBytes(image.width(), 24) - image.width() * 3;
  for (int y = image.height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = Transparent(image, x, y) ? 0 : image.pixel(x, y);
      out.insert(out.end(), {static_cast<std::uint8_t>(qBlue(pixel)), static_cast<std::uint8_t>(qGreen(pixel)),
                             static_cast<std::uint8_t>(qRed(pixel))});
    }
    out.insert(out.end(), padding, 0);
  }
}

}  // namespace

std::vector<std::uint8_t> Os2ColourIcon(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const unsigned cx = image.width(), cy = image.height();
  const unsigned maskBits = 2 * (kFileHeader + kInfoHeader) + kMaskPalette;
  const unsigned colourBits = maskBits + 2 * cy * RowBytes(cx, 1);
  std::vector<std::uint8_t> out;
  PutHeader(out, maskBits, cx, 2 * cy, 1);
  out.insert(out.end(), {0, 0, 0, 255, 255, 255});
  PutHeader(out, colourBits, cx, cy, 24);
  PutMask(out, image, false);
  PutMask(out, image, true);
  PutColours(out, image);
  return out;
}

}  // namespace common
