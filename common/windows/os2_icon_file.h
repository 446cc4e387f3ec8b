// A picture written as an OS/2 colour icon file, the format ICONFILE
// settings name and the desktop view reads: a "CI" bitmap file header for
// the 1-bit XOR and AND masks (twice the height; XOR first, AND set where
// the picture is transparent), a second "CI" header for the 24-bit colour
// bitmap, then the bits, rows bottom-up, each row padded to four bytes.
// Both headers carry the 1.x (12-byte) info header.
#pragma once

#include <cstdint>
#include <vector>

class QImage;

namespace common {

// A pixel whose alpha is below half is transparent; the rest keep their
// colour. The hot spot is the centre.
std::vector<std::uint8_t> Os2ColourIcon(const QImage& picture);

}  // namespace common
