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

bool IsPng(std::span<const std::byte> bytes);
// None when the bytes are no OS/2 icon or pointer (PNG included).
std::optional<IconPicture> ReadOs2Icon(std::span<const std::byte> bytes);

}  // namespace os2::pm
