// OS/2 icons built byte by byte as the format lays them out, and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pm/image/icon_reader.h"

namespace os2::pm::test {
namespace {

using Bytes = std::vector<std::byte>;

void Put16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = std::byte(value & 0xFF);
  out[at + 1] = std::byte((value >> 8) & 0xFF);
}
void Put32(Bytes& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}
std::size_t RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// One file header + 2.x info header (16 bytes) + palette, pixels elsewhere.
struct Header {
  std::size_t at, pixelsField;
};
Header PutHeader(Bytes& out, const char* type, int width, int height, int bits,
                 const std::vector<std::uint32_t>& palette) {
  std::size_t at = out.size();
  out.resize(at + 14 + 16 + palette.size() * 4);
  out[at] = std::byte(type[0]);
  out[at + 1] = std::byte(type[1]);
  Put32(out, at + 14, 16);
  Put32(out, at + 18, width);
  Put32(out, at + 22, height);
  Put16(out, at + 26, 1);
  Put16(out, at + 28, bits);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    std::size_t entry = at + 30 + i * 4;
    out[entry] = std::byte(palette[i] & 0xFF);
    out[entry + 1] = std::byte((palette[i] >> 8) & 0xFF);
    out[entry + 2] = std::byte((palette[i] >> 16) & 0xFF);
  }
  return {at, at + 10};
}

// A colour icon of one colour index everywhere except a transparent top-left pixel.
Bytes ColourIcon(int side, int bits, const char* type = "CI") {
  Bytes out;
  std::vector<std::uint32_t> palette;
  if (bits != 24)
    for (int i = 0; i < (1 << bits); ++i) palette.push_back(i == 1 ? 0x00FF0000 : 0x000000FF);
  Header mask = PutHeader(out, type, side, side * 2, 1, {0x000000, 0xFFFFFF});
  Header colour = PutHeader(out, type, side, side, bits, palette);
  std::size_t maskRow = RowBytes(side, 1);
  Put32(out, mask.pixelsField, static_cast<std::uint32_t>(out.size()));
  std::size_t maskAt = out.size();
  out.resize(out.size() + maskRow * side * 2);
  // The AND half (stored second): the top-left pixel is the top row, stored last.
  out[maskAt + maskRow * (2 * side - 1)] = std::byte(0x80);
  Put32(out, colour.pixelsField, static_cast<std::uint32_t>(out.size()));
  std::size_t colourAt = out.size();
  std::size_t colourRow = RowBytes(side, bits);
  out.resize(out.size() + colourRow * side);
  for (int row = 0; row < side; ++row)
    for (int x = 0; x < side; ++x) {
      std::size_t line = colourAt + row * colourRow;
      if (bits == 24) {
        out[line + x * 3 + 2] = std::byte(0xFF);  // red
      } else {
        std::size_t bit = static_cast<std::size_t>(x) * bits;
        out[line + bit / 8] |= std::byte(1u << (8 - bits - bit % 8));  // index 1
      }
    }
  return out;
}

Bytes InArray(const std::vector<Bytes>& images) {
  Bytes out;
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::size_t at = out.size();
    out.resize(at + 14);
    out[at] = std::byte('B');
    out[at + 1] = std::byte('A');
    std::size_t base = out.size();
    Bytes image = images[i];
    // Offsets inside the image are relative to the file: shift them.
    for (std::size_t header = 0; header + 14 <= image.size();) {
      std::uint32_t offBits = std::to_integer<std::uint32_t>(image[header + 10]) |
                              std::to_integer<std::uint32_t>(image[header + 11]) << 8 |
                              std::to_integer<std::uint32_t>(image[header + 12]) << 16;
      Put32(image, header + 10, offBits + static_cast<std::uint32_t>(base));
      std::uint32_t bits = std::to_integer<std::uint32_t>(image[header + 28]);
      std::size_t next = header + 30 + (bits == 24 ? 0 : (std::size_t{1} << bits) * 4);
      if (header != 0) break;
      header = next;
    }
    out.insert(out.end(), image.begin(), image.end());
    Put32(out, at + 6, i + 1 < images.size() ? static_cast<std::uint32_t>(out.size()) : 0);
  }
  return out;
}

TEST(IconReaderTest, ColourDepthsAndTransparency) {
  for (int bits : {1, 4, 8, 24}) {
    auto picture = ReadOs2Icon(ColourIcon(32, bits));
    ASSERT_TRUE(picture) << bits;
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 32);
    EXPECT_EQ(picture->argb[0], 0x00000000u) << bits;      // AND set, XOR clear
    EXPECT_EQ(picture->argb[1], 0xFFFF0000u) << bits;      // the colour
    EXPECT_EQ(picture->argb[32 * 32 - 1], 0xFFFF0000u) << bits;
  }
}

TEST(IconReaderTest, TheLargestImageOfAnArrayIsTaken) {
  auto picture = ReadOs2Icon(InArray({ColourIcon(16, 4), ColourIcon(40, 8), ColourIcon(32, 24)}));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 40);
}

TEST(IconReaderTest, MonochromeIcons) {
  Bytes out;
  Header mask = PutHeader(out, "IC", 8, 16, 1, {0x000000, 0xFFFFFF});
  Put32(out, mask.pixelsField, static_cast<std::uint32_t>(out.size()));
  std::size_t at = out.size();
  out.resize(at + 4 * 16);
  out[at + 4 * 7] = std::byte(0x80);  // XOR half, top row: white pixel at (0, 0)
  auto picture = ReadOs2Icon(out);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->argb[0], 0xFFFFFFFFu);
  EXPECT_EQ(picture->argb[1], 0xFF000000u);
}

TEST(IconReaderTest, DamagedOrForeignBytesAreNoIcon) {
  Bytes good = ColourIcon(32, 8);
  std::vector<Bytes> bad;
  bad.push_back({});
  bad.push_back(Bytes(good.begin(), good.begin() + good.size() / 2));  // cut short
  Bytes depth = good;
  depth[28] = std::byte(7);  // no such depth
  bad.push_back(depth);
  Bytes huge = good;
  Put32(huge, 18, 100000);
  bad.push_back(huge);
  Bytes loop = InArray({good});
  Put32(loop, 6, 0);  // a chain back to itself ends, it does not spin
  EXPECT_TRUE(ReadOs2Icon(loop));
  Bytes png = {std::byte(0x89), std::byte('P'), std::byte('N'), std::byte('G'),
               std::byte('\r'), std::byte('\n'), std::byte(0x1A), std::byte('\n')};
  EXPECT_TRUE(IsPng(png));
  bad.push_back(png);
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(ReadOs2Icon(bad[i])) << i;
}

}  // namespace
}  // namespace os2::pm::test
