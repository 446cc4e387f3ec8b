// Draws WDOBJED.ICO, the editor's icon (a sheet of object records with a
// pen), as an OS/2 1.x colour icon file: two bitmap file headers ("CI"),
// the first for the 1-bit AND/XOR masks (32 x 64), the second for the
// 4-bit colour image (32 x 32), each followed by its RGB table, then the
// bits, rows bottom-up, each row padded to four bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kHeaderSize = 26;  // BITMAPFILEHEADER with its BITMAPINFOHEADER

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

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& out, unsigned value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutHeader(std::vector<std::uint8_t>& out, unsigned offBits, int cy, int bitCount) {
  out.push_back('C');
  out.push_back('I');
  Put32(out, kHeaderSize);
  Put16(out, kSize / 2);  // hot spot
  Put16(out, kSize / 2);
  Put32(out, offBits);
  Put32(out, 12);  // cbFix
  Put16(out, kSize);
  Put16(out, cy);
  Put16(out, 1);
  Put16(out, bitCount);
}

std::vector<std::uint8_t> IconFile(const Picture& picture) {
  constexpr unsigned maskTable = 2 * 3, colourTable = 16 * 3;
  constexpr unsigned maskBits = kHeaderSize + maskTable + kHeaderSize + colourTable;
  constexpr unsigned colourBits = maskBits + 2 * kSize * (kSize / 8);
  std::vector<std::uint8_t> out;
  PutHeader(out, maskBits, 2 * kSize, 1);
  out.insert(out.end(), {0, 0, 0, 255, 255, 255});
  PutHeader(out, colourBits, kSize, 4);
  for (const auto& entry : kPalette) out.insert(out.end(), entry.begin(), entry.end());
  // XOR mask (the lower half, first in the file), then the AND mask: AND 1
  // and XOR 0 leave the screen as it is.
  for (int half = 0; half < 2; ++half)
    for (int y = kSize - 1; y >= 0; --y)
      for (int byte = 0; byte < kSize / 8; ++byte) {
        std::uint8_t bits = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (half == 1 && picture[y][byte * 8 + bit] < 0) bits |= 0x80 >> bit;
        out.push_back(bits);
      }
  for (int y = kSize - 1; y >= 0; --y)
    for (int x = 0; x < kSize; x += 2) {
      const int left = picture[y][x] < 0 ? 0 : picture[y][x];
      const int right = picture[y][x + 1] < 0 ? 0 : picture[y][x + 1];
      out.push_back(static_cast<std::uint8_t>(left << 4 | right));
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ICO\n", argv[0]);
    return 1;
  }
  const std::vector<std::uint8_t> file = IconFile(Draw());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}
