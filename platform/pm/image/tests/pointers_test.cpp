// Bitmaps and pointers as PM programs make and read them: a pointer built
// from bitmaps comes back through WinQueryPointerInfo, holds copies of
// them, and shows what its masks and colours say.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pm/pmbase.h"
#include "pm/pointers.h"

namespace os2::pm::test {
namespace {

struct Info {
  BITMAPINFOHEADER2 header;
  RGB2 colours[16];
};

// A bitmap of `bits` (1 or 4) filled with `fill`, with a 16-colour table
// whose entry i is (i, 2i, 3i) and, for one bit, black and white.
HBITMAP MakeBitmap(ULONG cx, ULONG cy, USHORT bits, std::byte fill, std::vector<std::byte>* rows = nullptr) {
  Info info{};  // the colour table follows the header's cbFix bytes
  info.header.cx = cx;
  info.header.cy = cy;
  info.header.cPlanes = 1;
  info.header.cBitCount = bits;
  for (int i = 0; i < 16; ++i) info.colours[i] = {BYTE(3 * i), BYTE(2 * i), BYTE(i), 0};
  if (bits == 1) info.colours[0] = {0, 0, 0, 0}, info.colours[1] = {255, 255, 255, 0};
  std::vector<std::byte> data(BitmapRowBytes(cx, bits) * cy, fill);
  if (rows) data = *rows;
  return GpiCreateBitmap(0, &info.header, CBM_INIT, reinterpret_cast<const BYTE*>(data.data()),
                         reinterpret_cast<const BITMAPINFO2*>(&info));
}

BITMAPINFOHEADER2 HeaderOf(HBITMAP bitmap) {
  BITMAPINFOHEADER2 header;
  header.cbFix = 16;
  EXPECT_TRUE(GpiQueryBitmapInfoHeader(bitmap, &header));
  return header;
}

TEST(PointerTest, APointerMadeFromBitmapsRoundTripsThroughQueryPointerInfo) {
  // Mask 32x64: XOR half (stored first) clear, AND half clear except the
  // bottom-left pixel (stored first in the AND half): that one is see-through.
  std::vector<std::byte> mask(BitmapRowBytes(32, 1) * 64, std::byte{0});
  mask[BitmapRowBytes(32, 1) * 32] = std::byte{0x80};
  POINTERINFO given;
  given.fPointer = TRUE;
  given.xHotspot = 5;
  given.yHotspot = 7;
  given.hbmPointer = MakeBitmap(32, 64, 1, std::byte{0}, &mask);
  given.hbmColor = MakeBitmap(32, 32, 4, std::byte{0x33});  // colour 3 everywhere
  given.hbmMiniPointer = MakeBitmap(16, 32, 1, std::byte{0});
  given.hbmMiniColor = MakeBitmap(16, 16, 4, std::byte{0x11});
  for (HBITMAP bitmap : {given.hbmPointer, given.hbmColor, given.hbmMiniPointer, given.hbmMiniColor})
    ASSERT_NE(bitmap, GPI_ERROR);

  HPOINTER pointer = WinCreatePointerIndirect(HWND_DESKTOP, &given);
  ASSERT_NE(pointer, 0u);
  // The pointer copied them: the caller's bitmaps can go.
  for (HBITMAP bitmap : {given.hbmPointer, given.hbmColor, given.hbmMiniPointer, given.hbmMiniColor})
    EXPECT_TRUE(GpiDeleteBitmap(bitmap));

  POINTERINFO back;
  ASSERT_TRUE(WinQueryPointerInfo(pointer, &back));
  EXPECT_EQ(back.fPointer, TRUE);
  EXPECT_EQ(back.xHotspot, 5);
  EXPECT_EQ(back.yHotspot, 7);
  struct Expected {
    HBITMAP bitmap, original;
    ULONG cx, cy;
    USHORT bits;
  } bitmaps[] = {{back.hbmPointer, given.hbmPointer, 32, 64, 1},
                 {back.hbmColor, given.hbmColor, 32, 32, 4},
                 {back.hbmMiniPointer, given.hbmMiniPointer, 16, 32, 1},
                 {back.hbmMiniColor, given.hbmMiniColor, 16, 16, 4}};
  for (const Expected& e : bitmaps) {
    EXPECT_NE(e.bitmap, e.original);
    BITMAPINFOHEADER2 header = HeaderOf(e.bitmap);
    EXPECT_EQ(header.cx, e.cx);
    EXPECT_EQ(header.cy, e.cy);
    EXPECT_EQ(header.cBitCount, e.bits);
  }

  std::optional<IconPicture> picture = PointerPicture(pointer);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 32);
  ASSERT_EQ(picture->height, 32);
  EXPECT_EQ(picture->argb[31 * 32], 0x00000000u);   // bottom-left: see-through
  EXPECT_EQ(picture->argb[0], 0xFF030609u);         // colour 3: red 3, green 6, blue 9

  // A copy outlives its original and shows the same.
  HPOINTER copy = CopyPointer(pointer);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, pointer);
  EXPECT_TRUE(WinDestroyPointer(pointer));
  BITMAPINFOHEADER2 gone;
  gone.cbFix = 16;
  EXPECT_FALSE(GpiQueryBitmapInfoHeader(back.hbmPointer, &gone));  // the pointer's own went with it
  std::optional<IconPicture> copied = PointerPicture(copy);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->argb, picture->argb);
  EXPECT_FALSE(WinDestroyPointer(pointer));
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_INVALID_HPTR);
  EXPECT_FALSE(WinQueryPointerInfo(pointer, &back));
  EXPECT_TRUE(WinDestroyPointer(copy));
}

// WinQueryPointerInfo answers the hotspot in units of the system pointer
// (32): a 16-wide pointer's (4, 2) reads (8, 4).
TEST(PointerTest, TheHotspotIsInSystemPointerUnits) {
  POINTERINFO given;
  given.fPointer = TRUE;
  given.xHotspot = 4;
  given.yHotspot = 2;
  given.hbmPointer = MakeBitmap(16, 32, 1, std::byte{0});
  HPOINTER pointer = WinCreatePointerIndirect(HWND_DESKTOP, &given);
  ASSERT_NE(pointer, 0u);
  POINTERINFO back;
  ASSERT_TRUE(WinQueryPointerInfo(pointer, &back));
  EXPECT_EQ(back.xHotspot, 8);
  EXPECT_EQ(back.yHotspot, 4);
  EXPECT_EQ(back.hbmColor, 0u);
  std::optional<IconPicture> picture = PointerPicture(pointer);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->argb[0], 0xFF000000u);  // black and white: AND and XOR clear is black
  EXPECT_TRUE(WinDestroyPointer(pointer));
  GpiDeleteBitmap(given.hbmPointer);
}

TEST(PointerTest, BitmapsThatDoNotMakeAPointerAreRefused) {
  HBITMAP mask = MakeBitmap(32, 64, 1, std::byte{0});
  HBITMAP colour = MakeBitmap(32, 32, 4, std::byte{0});
  HBITMAP wrongSize = MakeBitmap(16, 16, 4, std::byte{0});
  HBITMAP deep = MakeBitmap(32, 64, 4, std::byte{0});
  HBITMAP deleted = MakeBitmap(32, 64, 1, std::byte{0});
  ASSERT_TRUE(GpiDeleteBitmap(deleted));
  struct Case {
    const char* what;
    HBITMAP mask, colour;
    ERRORID error;
  } cases[] = {{"no mask", 0, colour, PMERR_INV_HBITMAP},
               {"a deleted mask", deleted, 0, PMERR_INV_HBITMAP},
               {"a mask of 4 bits", deep, 0, PMERR_INVALID_PARAMETER},
               {"a colour bitmap of another size", mask, wrongSize, PMERR_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    POINTERINFO info;
    info.hbmPointer = c.mask;
    info.hbmColor = c.colour;
    EXPECT_EQ(WinCreatePointerIndirect(HWND_DESKTOP, &info), 0u) << c.what;
    EXPECT_EQ(WinGetLastError(0) & 0xFFFF, c.error) << c.what;
  }
  // Bitmaps GPI cannot hold: a depth it does not know, no size, too large.
  struct Shape {
    ULONG cx, cy;
    USHORT bits;
  } shapes[] = {{32, 32, 2}, {0, 32, 1}, {32, 0, 8}, {4096, 32, 24}};
  for (const Shape& shape : shapes) {
    BITMAPINFOHEADER2 header;
    header.cbFix = 16;
    header.cx = shape.cx;
    header.cy = shape.cy;
    header.cBitCount = shape.bits;
    EXPECT_EQ(GpiCreateBitmap(0, &header, 0, nullptr, nullptr), GPI_ERROR) << shape.cx << "x" << shape.cy;
  }
  EXPECT_FALSE(GpiDeleteBitmap(deleted));
  for (HBITMAP bitmap : {mask, colour, wrongSize, deep}) EXPECT_TRUE(GpiDeleteBitmap(bitmap));
}

// A picture (a PNG icon, a class picture) made into a pointer shows the
// same, alpha below half see-through.
TEST(PointerTest, APictureBecomesAPointerThatShowsIt) {
  IconPicture picture{2, 2, {0xFFFF0000, 0x40FFFFFF, 0xFF00FF00, 0xFF0000FF}};
  HPOINTER pointer = CreatePointerFromPicture(picture);
  ASSERT_NE(pointer, 0u);
  std::optional<IconPicture> shown = PointerPicture(pointer);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->argb, (std::vector<std::uint32_t>{0xFFFF0000, 0x00000000, 0xFF00FF00, 0xFF0000FF}));
  EXPECT_TRUE(WinDestroyPointer(pointer));
  EXPECT_EQ(CreatePointerFromIcon(std::vector<std::byte>(40, std::byte{'B'})), 0u);
}

}  // namespace
}  // namespace os2::pm::test
