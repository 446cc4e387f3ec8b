// OS/2 icons and pointers read into pictures, without windows: the icon
// files an ICONFILE setting names, the .ICON attributes of files and the
// pointers of class modules.
//
// Formats: a bitmap array ("BA", one header after another through offNext)
// of colour icons ("CI", "CP": a two-height monochrome AND/XOR mask, then
// the colour bitmap) or monochrome icons ("IC", "PT": the mask alone), each
// with a 1.x (12-byte) or 2.x (16 to 64-byte) info header, 1, 4, 8 or 24
// bits a pixel. Of several images the largest is taken (on a tie the
// deepest). Rows are bottom-up and padded to four bytes; in the mask the
// first half stored is the XOR mask and the second the AND mask: AND set
// and XOR clear is transparent, AND and XOR both set (screen inverted) is
// shown black. PNG bytes are recognised and left to the caller to decode.
//
// Every offset and size is checked against the data; anything that does
// not hold together is no icon (the caller then shows the class's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace os2::pm {

struct IconPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // top row first, 0xAARRGGBB
};

// A bitmap as the format (and GpiCreateBitmap) keeps it: rows bottom-up,
// each padded to four bytes, 1, 4, 8 or 24 bits a pixel; a palette of
// 0x00RRGGBB entries below 24 bits.
struct BitmapBits {
  int width = 0, height = 0, bits = 0;
  std::vector<std::uint32_t> palette;
  std::vector<std::byte> rows;
};
std::size_t BitmapRowBytes(int width, int bits);
// 1 to 1024 wide, 1 to 2048 high (a mask is twice its picture), 1, 4, 8 or 24 bits.
bool BitmapShapeHolds(unsigned long width, unsigned long height, unsigned bits);
// Sizes within the reader's bounds, a known depth, rows and palette whole.
bool BitmapHoldsTogether(const BitmapBits& map);

// One image of an icon or pointer: the two-height mask (XOR half stored
// first, then AND) and, for a colour one, the colour bitmap.
struct PointerImage {
  BitmapBits mask;
  std::optional<BitmapBits> colour;
  int xHotspot = 0, yHotspot = 0;
};
// The mask is 1 bit deep and twice as high as it is shown; a colour
// bitmap has the mask's width and half its height.
bool PointerImageHoldsTogether(const BitmapBits& mask, const BitmapBits* colour);

bool IsPng(std::span<const std::byte> bytes);
// The image an icon or pointer file shows (the largest); none when the
// bytes are no OS/2 icon or pointer (PNG included).
std::optional<PointerImage> ReadOs2Pointer(std::span<const std::byte> bytes);
// The picture of a mask and colour bitmap that hold together.
IconPicture ComposePointer(const BitmapBits& mask, const BitmapBits* colour);
// ReadOs2Pointer, composed.
std::optional<IconPicture> ReadOs2Icon(std::span<const std::byte> bytes);

}  // namespace os2::pm
