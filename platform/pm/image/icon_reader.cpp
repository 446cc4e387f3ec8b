#include "icon_reader.h"

#include <cstring>

namespace os2::pm {
namespace {

constexpr int kMaxSide = 1024;  // larger than any icon; keeps allocations bounded
constexpr std::size_t kArrayHeader = 14;
constexpr std::size_t kFileHeader = 14;

class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}
  bool Has(std::size_t offset, std::size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  std::uint32_t U16(std::size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
  std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
  std::uint32_t Byte(std::size_t at) const { return std::to_integer<std::uint32_t>(bytes_[at]); }
  bool TypeIs(std::size_t at, const char* type) const {
    return Has(at, 2) && Byte(at) == static_cast<unsigned char>(type[0]) &&
           Byte(at + 1) == static_cast<unsigned char>(type[1]);
  }

 private:
  std::span<const std::byte> bytes_;
};

struct Bitmap {
  int width = 0, height = 0, bits = 0;
  std::size_t pixels = 0;         // offset of the pixel rows
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::size_t end = 0;            // just after the header and palette
};

// A file header with its info header and palette at `at`.
std::optional<Bitmap> ReadBitmap(const Reader& in, std::size_t at) {
  if (!in.Has(at, kFileHeader + 4)) return std::nullopt;
  Bitmap map;
  map.pixels = in.U32(at + 10);
  std::size_t info = at + kFileHeader;
  std::uint32_t cbFix = in.U32(info);
  std::size_t paletteEntry = 4;
  if (cbFix == 12) {
    if (!in.Has(info, 12)) return std::nullopt;
    map.width = static_cast<int>(in.U16(info + 4));
    map.height = static_cast<int>(in.U16(info + 6));
    map.bits = static_cast<int>(in.U16(info + 10));
    paletteEntry = 3;
  } else if (cbFix >= 16 && cbFix <= 64) {
    if (!in.Has(info, cbFix)) return std::nullopt;
    map.width = static_cast<int>(in.U32(info + 4) & 0x7FFFFFFF);
    map.height = static_cast<int>(in.U32(info + 8) & 0x7FFFFFFF);
    map.bits = static_cast<int>(in.U16(info + 14));
  } else {
    return std::nullopt;
  }
  if (in.U16(info + (cbFix == 12 ? 8 : 12)) != 1) return std::nullopt;  // planes
  if (map.width <= 0 || map.height <= 0 || !BitmapShapeHolds(map.width, map.height, map.bits)) return std::nullopt;
  std::size_t colours = map.bits == 24 ? 0 : std::size_t{1} << map.bits;
  std::size_t palette = info + cbFix;
  if (!in.Has(palette, colours * paletteEntry)) return std::nullopt;
  for (std::size_t i = 0; i < colours; ++i) {
    std::size_t entry = palette + i * paletteEntry;
    map.palette.push_back(in.Byte(entry + 2) << 16 | in.Byte(entry + 1) << 8 | in.Byte(entry));
  }
  map.end = palette + colours * paletteEntry;
  if (!in.Has(map.pixels, BitmapRowBytes(map.width, map.bits) * map.height)) return std::nullopt;
  return map;
}

// The bitmap's pixel rows copied out of the data.
BitmapBits BitsOf(const Reader& in, const Bitmap& map) {
  BitmapBits bits;
  bits.width = map.width;
  bits.height = map.height;
  bits.bits = map.bits;
  bits.palette = map.palette;
  std::size_t length = BitmapRowBytes(map.width, map.bits) * map.height;
  bits.rows.reserve(length);
  for (std::size_t i = 0; i < length; ++i) bits.rows.push_back(static_cast<std::byte>(in.Byte(map.pixels + i)));
  return bits;
}

std::uint32_t RowByte(const BitmapBits& map, int row, std::size_t index) {
  return std::to_integer<std::uint32_t>(map.rows[BitmapRowBytes(map.width, map.bits) * row + index]);
}

// The pixel at (x, row) of a bitmap, rows counted from the bottom.
std::uint32_t Pixel(const BitmapBits& map, int x, int row) {
  if (map.bits == 24) {
    std::size_t at = static_cast<std::size_t>(x) * 3;
    return RowByte(map, row, at + 2) << 16 | RowByte(map, row, at + 1) << 8 | RowByte(map, row, at);
  }
  std::size_t bit = static_cast<std::size_t>(x) * map.bits;
  std::uint32_t index = (RowByte(map, row, bit / 8) >> (8 - map.bits - bit % 8)) & ((1u << map.bits) - 1);
  return map.palette[index];
}

bool MaskBit(const BitmapBits& mask, int x, int row) { return (RowByte(mask, row, x / 8) >> (7 - x % 8)) & 1; }

struct Candidate {
  std::size_t at = 0;  // the image's first file header
  bool colour = false;
  int width = 0, height = 0, bits = 0;
};

std::optional<Candidate> ReadCandidate(const Reader& in, std::size_t at) {
  Candidate image;
  image.at = at;
  image.colour = in.TypeIs(at, "CI") || in.TypeIs(at, "CP");
  if (!image.colour && !in.TypeIs(at, "IC") && !in.TypeIs(at, "PT")) return std::nullopt;
  std::optional<Bitmap> mask = ReadBitmap(in, at);
  if (!mask || mask->bits != 1 || mask->height % 2 != 0) return std::nullopt;
  image.width = mask->width;
  image.height = mask->height / 2;
  image.bits = 1;
  if (image.colour) {
    std::optional<Bitmap> colour = ReadBitmap(in, mask->end);
    if (!colour || colour->width != image.width || colour->height != image.height) return std::nullopt;
    image.bits = colour->bits;
  }
  return image;
}

std::vector<Candidate> Candidates(const Reader& in) {
  std::vector<Candidate> images;
  if (!in.TypeIs(0, "BA")) {
    if (auto image = ReadCandidate(in, 0)) images.push_back(*image);
    return images;
  }
  std::size_t at = 0;
  for (int count = 0; count < 256 && in.TypeIs(at, "BA") && in.Has(at, kArrayHeader); ++count) {
    if (auto image = ReadCandidate(in, at + kArrayHeader)) images.push_back(*image);
    std::size_t next = in.U32(at + 6);
    if (next <= at) break;  // offsets only go forward, so a loop cannot form
    at = next;
  }
  return images;
}

// The image's bitmaps, and the hotspot its file header keeps (two 16-bit
// words after the header's size).
PointerImage ImageOf(const Reader& in, const Candidate& image) {
  Bitmap mask = *ReadBitmap(in, image.at);
  PointerImage read;
  read.mask = BitsOf(in, mask);
  if (image.colour) read.colour = BitsOf(in, *ReadBitmap(in, mask.end));
  read.xHotspot = static_cast<int>(in.U16(image.at + 6));
  read.yHotspot = static_cast<int>(in.U16(image.at + 8));
  return read;
}

}  // namespace

bool IsPng(std::span<const std::byte> bytes) {
  static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= sizeof signature && std::memcmp(bytes.data(), signature, sizeof signature) == 0;
}

std::size_t BitmapRowBytes(int width, int bits) {
  return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
}

bool BitmapShapeHolds(unsigned long width, unsigned long height, unsigned bits) {
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= 2 * kMaxSide;
}

bool BitmapHoldsTogether(const BitmapBits& map) {
  if (map.width <= 0 || map.height <= 0 || !BitmapShapeHolds(map.width, map.height, map.bits)) return false;
  if (map.bits != 24 && map.palette.size() < (std::size_t{1} << map.bits)) return false;
  return map.rows.size() >= BitmapRowBytes(map.width, map.bits) * map.height;
}

bool PointerImageHoldsTogether(const BitmapBits& mask, const BitmapBits* colour) {
  if (!BitmapHoldsTogether(mask) || mask.bits != 1 || mask.height % 2 != 0) return false;
  return !colour || (BitmapHoldsTogether(*colour) && colour->width == mask.width && colour->height * 2 == mask.height);
}

std::optional<PointerImage> ReadOs2Pointer(std::span<const std::byte> bytes) {
  Reader in(bytes);
  std::vector<Candidate> images = Candidates(in);
  if (images.empty()) return std::nullopt;
  const Candidate* best = &images[0];
  for (const Candidate& image : images) {
    long area = static_cast<long>(image.width) * image.height, bestArea = static_cast<long>(best->width) * best->height;
    if (area > bestArea || (area == bestArea && image.bits > best->bits)) best = &image;
  }
  return ImageOf(in, *best);
}

IconPicture ComposePointer(const BitmapBits& mask, const BitmapBits* colour) {
  IconPicture picture;
  picture.width = mask.width;
  picture.height = mask.height / 2;
  picture.argb.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    int row = picture.height - 1 - y;  // bottom-up storage
    for (int x = 0; x < picture.width; ++x) {
      bool xorBit = MaskBit(mask, x, row);
      bool andBit = MaskBit(mask, x, row + picture.height);
      std::uint32_t pixel = 0;
      if (andBit)
        pixel = xorBit ? 0xFF000000 : 0x00000000;
      else if (colour)
        pixel = 0xFF000000 | Pixel(*colour, x, row);
      else
        pixel = xorBit ? 0xFFFFFFFF : 0xFF000000;
      picture.argb[static_cast<std::size_t>(y) * picture.width + x] = pixel;
    }
  }
  return picture;
}

std::optional<IconPicture> ReadOs2Icon(std::span<const std::byte> bytes) {
  std::optional<PointerImage> image = ReadOs2Pointer(bytes);
  if (!image) return std::nullopt;
  return ComposePointer(image->mask, image->colour ? &*image->colour : nullptr);
}

}  // namespace os2::pm
