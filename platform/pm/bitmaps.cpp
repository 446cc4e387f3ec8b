#include "bitmaps.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "pmbase.h"

namespace os2::pm {
namespace {

// Handles are never given twice while the process runs.
struct BitmapTable {
  std::mutex mutex;
  std::map<HBITMAP, BitmapBits> bitmaps;
  HBITMAP next = 0x00010000;
};

// Never destroyed: objects freed at exit still give their pointers back.
BitmapTable& Table() {
  static auto* table = new BitmapTable;
  return *table;
}

HBITMAP Fail(ERRORID error) {
  SetLastError(error);
  return GPI_ERROR;
}

}  // namespace

HBITMAP CreateBitmapFromBits(const BitmapBits& bits) {
  if (!BitmapHoldsTogether(bits)) return Fail(PMERR_INV_INFO_TABLE);
  BitmapTable& table = Table();
  std::lock_guard lock(table.mutex);
  HBITMAP handle = table.next++;
  BitmapBits& kept = table.bitmaps[handle] = bits;
  kept.rows.resize(BitmapRowBytes(bits.width, bits.bits) * bits.height);
  if (bits.bits != 24) kept.palette.resize(std::size_t{1} << bits.bits);
  return handle;
}

std::optional<BitmapBits> QueryBitmapBits(HBITMAP bitmap) {
  BitmapTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.bitmaps.find(bitmap);
  if (found == table.bitmaps.end()) return std::nullopt;
  return found->second;
}

}  // namespace os2::pm

HBITMAP GpiCreateBitmap(HPS, const BITMAPINFOHEADER2* header, ULONG options, const BYTE* initData,
                        const BITMAPINFO2* infoTable) {
  if (!header || header->cbFix < 16 || header->cbFix > sizeof(BITMAPINFOHEADER2) || header->cPlanes != 1 ||
      (header->cbFix > 16 && header->ulCompression != 0) ||
      !os2::pm::BitmapShapeHolds(header->cx, header->cy, header->cBitCount))
    return os2::pm::Fail(PMERR_INV_INFO_TABLE);
  os2::pm::BitmapBits bits;
  bits.width = static_cast<int>(header->cx);
  bits.height = static_cast<int>(header->cy);
  bits.bits = header->cBitCount;
  const std::size_t length = os2::pm::BitmapRowBytes(bits.width, bits.bits) * bits.height;
  const std::size_t colours = bits.bits == 24 ? 0 : std::size_t{1} << bits.bits;
  if (!(options & CBM_INIT)) {
    bits.rows.assign(length, std::byte{0});
    bits.palette.assign(colours, 0);
    if (bits.bits == 1) bits.palette[1] = 0xFFFFFF;
    return os2::pm::CreateBitmapFromBits(bits);
  }
  if (!initData || (colours && (!infoTable || infoTable->cbFix < 16 || infoTable->cbFix > sizeof(BITMAPINFOHEADER2))))
    return os2::pm::Fail(PMERR_INV_INFO_TABLE);
  if (colours) {
    const auto* table = reinterpret_cast<const RGB2*>(reinterpret_cast<const BYTE*>(infoTable) + infoTable->cbFix);
    for (std::size_t i = 0; i < colours; ++i)
      bits.palette.push_back(table[i].bRed << 16 | table[i].bGreen << 8 | table[i].bBlue);
  }
  const auto* rows = reinterpret_cast<const std::byte*>(initData);
  bits.rows.assign(rows, rows + length);
  return os2::pm::CreateBitmapFromBits(bits);
}

BOOL GpiDeleteBitmap(HBITMAP bitmap) {
  os2::pm::BitmapTable& table = os2::pm::Table();
  std::lock_guard lock(table.mutex);
  if (table.bitmaps.erase(bitmap) == 0) return os2::pm::Fail(PMERR_INV_HBITMAP);
  return TRUE;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP bitmap, BITMAPINFOHEADER2* header) {
  if (!header || header->cbFix < 16 || header->cbFix > sizeof(BITMAPINFOHEADER2))
    return os2::pm::Fail(PMERR_INV_INFO_TABLE);
  std::optional<os2::pm::BitmapBits> bits = os2::pm::QueryBitmapBits(bitmap);
  if (!bits) return os2::pm::Fail(PMERR_INV_HBITMAP);
  BITMAPINFOHEADER2 full;
  full.cbFix = header->cbFix;
  full.cx = static_cast<ULONG>(bits->width);
  full.cy = static_cast<ULONG>(bits->height);
  full.cBitCount = static_cast<USHORT>(bits->bits);
  std::memcpy(header, &full, header->cbFix);
  return TRUE;
}
