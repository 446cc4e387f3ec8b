// Bitmaps of the window layer: HBITMAP handles over pixel data kept in the
// process, for the pointers and icons made from them (pointers.h). Only
// what those callers need: creating a bitmap from its header, colour table
// and rows (GpiCreateBitmap with CBM_INIT), its header (GpiQueryBitmapInfoHeader)
// and deleting it. There is no presentation space to draw into: the HPS
// argument is taken and not used. Built into the platform library (no Qt).
#pragma once

#include <optional>

#include "dos/os2def.h"
#include "pm/image/icon_reader.h"

using HPS = ULONG;
using HBITMAP = ULONG;

inline constexpr HBITMAP GPI_ERROR = 0;
inline constexpr ULONG CBM_INIT = 0x0004;  // GpiCreateBitmap: the rows are given

// PM's error ids for bitmaps (pmerr.h).
inline constexpr ULONG PMERR_INV_HBITMAP = 0x207B;
inline constexpr ULONG PMERR_INV_INFO_TABLE = 0x2094;

struct RGB2 {
  BYTE bBlue = 0, bGreen = 0, bRed = 0, fcOptions = 0;
};

struct BITMAPINFOHEADER2 {  // 64 bytes; callers may give a shorter cbFix (at least 16)
  ULONG cbFix = sizeof(BITMAPINFOHEADER2);
  ULONG cx = 0;
  ULONG cy = 0;
  USHORT cPlanes = 1;
  USHORT cBitCount = 0;
  ULONG ulCompression = 0;
  ULONG cbImage = 0;
  ULONG cxResolution = 0;
  ULONG cyResolution = 0;
  ULONG cclrUsed = 0;
  ULONG cclrImportant = 0;
  USHORT usUnits = 0;
  USHORT usReserved = 0;
  USHORT usRecording = 0;
  USHORT usRendering = 0;
  ULONG cSize1 = 0;
  ULONG cSize2 = 0;
  ULONG ulColorEncoding = 0;
  ULONG ulIdentifier = 0;
};
static_assert(sizeof(BITMAPINFOHEADER2) == 64);

// The header again, followed by the colour table (at byte cbFix).
struct BITMAPINFO2 : BITMAPINFOHEADER2 {
  RGB2 argbColor[1];
};

// Rows bottom-up, each padded to four bytes; 1, 4, 8 or 24 bits a pixel
// (uncompressed), one plane, at most 1024 by 2048. Without CBM_INIT the
// rows are zero. GPI_ERROR (with the last error) for anything else.
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* initData,
                        const BITMAPINFO2* infoTable);
BOOL GpiDeleteBitmap(HBITMAP bitmap);
// Fills header->cbFix bytes (16 to 64): size, planes, bit count.
BOOL GpiQueryBitmapInfoHeader(HBITMAP bitmap, BITMAPINFOHEADER2* header);

namespace os2::pm {
// The same bitmaps in the reader's form, for the pointer table and the
// pictures of the window layer.
HBITMAP CreateBitmapFromBits(const BitmapBits& bits);
std::optional<BitmapBits> QueryBitmapBits(HBITMAP bitmap);
}  // namespace os2::pm
