#include "pointers.h"

#include <map>
#include <mutex>

#include "dos/os2err.h"
#include "dos/resources.h"

namespace os2::pm {
namespace {

constexpr LONG kSystemPointerSide = 32;  // SV_CXPOINTER, SV_CXICON

struct Pointer {
  POINTERINFO info;  // its own bitmaps; the hotspot as given
  LONG width = 0, height = 0;
};

struct PointerTable {
  std::mutex mutex;
  std::map<HPOINTER, Pointer> pointers;
  HPOINTER next = 0x00020000;
};

// Never destroyed: objects freed at exit still give their pointers back.
PointerTable& Table() {
  static auto* table = new PointerTable;
  return *table;
}

std::optional<Pointer> Find(HPOINTER pointer) {
  PointerTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.pointers.find(pointer);
  if (found == table.pointers.end()) return std::nullopt;
  return found->second;
}

void DeleteBitmaps(const POINTERINFO& info) {
  for (HBITMAP bitmap : {info.hbmPointer, info.hbmColor, info.hbmMiniPointer, info.hbmMiniColor})
    if (bitmap) GpiDeleteBitmap(bitmap);
}

// A mask and its colour bitmap (optional) that belong together: copied.
bool CopyPair(HBITMAP mask, HBITMAP colour, HBITMAP& maskCopy, HBITMAP& colourCopy, int& width, int& height) {
  std::optional<BitmapBits> maskBits = QueryBitmapBits(mask);
  std::optional<BitmapBits> colourBits = colour ? QueryBitmapBits(colour) : std::nullopt;
  if (!maskBits || (colour && !colourBits)) {
    SetLastError(PMERR_INV_HBITMAP);
    return false;
  }
  if (!PointerImageHoldsTogether(*maskBits, colourBits ? &*colourBits : nullptr)) {
    SetLastError(PMERR_INVALID_PARAMETER);
    return false;
  }
  maskCopy = CreateBitmapFromBits(*maskBits);
  colourCopy = colourBits ? CreateBitmapFromBits(*colourBits) : 0;
  width = maskBits->width;
  height = maskBits->height / 2;
  return true;
}

HPOINTER Keep(const Pointer& pointer) {
  PointerTable& table = Table();
  std::lock_guard lock(table.mutex);
  HPOINTER handle = table.next++;
  table.pointers[handle] = pointer;
  return handle;
}

HPOINTER PointerOfImage(const PointerImage& image) {
  HBITMAP mask = CreateBitmapFromBits(image.mask);
  HBITMAP colour = image.colour ? CreateBitmapFromBits(*image.colour) : 0;
  POINTERINFO info;
  info.xHotspot = image.xHotspot;
  info.yHotspot = image.yHotspot;
  info.hbmPointer = mask;
  info.hbmColor = colour;
  HPOINTER pointer = mask && (colour || !image.colour) ? WinCreatePointerIndirect(HWND_DESKTOP, &info) : 0;
  DeleteBitmaps(info);  // the pointer holds copies
  return pointer;
}

void SetBit(BitmapBits& map, int x, int row) {
  map.rows[BitmapRowBytes(map.width, 1) * row + x / 8] |= static_cast<std::byte>(0x80 >> (x % 8));
}

}  // namespace

HPOINTER CreatePointerFromIcon(std::span<const std::byte> bytes) {
  std::optional<PointerImage> image = ReadOs2Pointer(bytes);
  return image ? PointerOfImage(*image) : 0;
}

HPOINTER CreatePointerFromPicture(const IconPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.argb.size() != static_cast<std::size_t>(picture.width) * picture.height)
    return 0;
  PointerImage image;
  image.mask = {picture.width, picture.height * 2, 1, {0x000000, 0xFFFFFF}, {}};
  image.mask.rows.assign(BitmapRowBytes(picture.width, 1) * picture.height * 2, std::byte{0});
  BitmapBits colour{picture.width, picture.height, 24, {}, {}};
  colour.rows.assign(BitmapRowBytes(picture.width, 24) * picture.height, std::byte{0});
  for (int y = 0; y < picture.height; ++y) {
    int row = picture.height - 1 - y;
    for (int x = 0; x < picture.width; ++x) {
      std::uint32_t pixel = picture.argb[static_cast<std::size_t>(y) * picture.width + x];
      if ((pixel >> 24) < 128) {
        SetBit(image.mask, x, row + picture.height);  // AND set, XOR clear: see through
        continue;
      }
      std::size_t at = BitmapRowBytes(picture.width, 24) * row + static_cast<std::size_t>(x) * 3;
      colour.rows[at] = static_cast<std::byte>(pixel & 0xFF);
      colour.rows[at + 1] = static_cast<std::byte>((pixel >> 8) & 0xFF);
      colour.rows[at + 2] = static_cast<std::byte>((pixel >> 16) & 0xFF);
    }
  }
  image.colour = std::move(colour);
  return PointerOfImage(image);
}

HPOINTER CopyPointer(HPOINTER pointer) {
  POINTERINFO info;
  if (!pointer || !WinQueryPointerInfo(pointer, &info)) return 0;
  return WinCreatePointerIndirect(HWND_DESKTOP, &info);
}

std::optional<IconPicture> PointerPicture(HPOINTER pointer) {
  std::optional<Pointer> found = Find(pointer);
  if (!found) return std::nullopt;
  std::optional<BitmapBits> mask = QueryBitmapBits(found->info.hbmPointer);
  std::optional<BitmapBits> colour =
      found->info.hbmColor ? QueryBitmapBits(found->info.hbmColor) : std::nullopt;
  if (!mask) return std::nullopt;
  return ComposePointer(*mask, colour ? &*colour : nullptr);
}

}  // namespace os2::pm

HPOINTER WinCreatePointerIndirect(HWND, const POINTERINFO* info) {
  if (!info || !info->hbmPointer) {
    os2::pm::SetLastError(PMERR_INV_HBITMAP);
    return 0;
  }
  os2::pm::Pointer pointer;
  pointer.info.fPointer = info->fPointer;
  pointer.info.xHotspot = info->xHotspot;
  pointer.info.yHotspot = info->yHotspot;
  int width = 0, height = 0, miniWidth = 0, miniHeight = 0;
  if (!os2::pm::CopyPair(info->hbmPointer, info->hbmColor, pointer.info.hbmPointer, pointer.info.hbmColor, width,
                         height))
    return 0;
  if (info->hbmMiniPointer &&
      !os2::pm::CopyPair(info->hbmMiniPointer, info->hbmMiniColor, pointer.info.hbmMiniPointer,
                         pointer.info.hbmMiniColor, miniWidth, miniHeight)) {
    os2::pm::DeleteBitmaps(pointer.info);
    return 0;
  }
  pointer.width = width;
  pointer.height = height;
  return os2::pm::Keep(pointer);
}

BOOL WinQueryPointerInfo(HPOINTER pointer, PPOINTERINFO info) {
  std::optional<os2::pm::Pointer> found = os2::pm::Find(pointer);
  if (!found || !info) {
    os2::pm::SetLastError(found ? PMERR_INVALID_PARAMETER : PMERR_INVALID_HPTR);
    return FALSE;
  }
  *info = found->info;
  // In units of the system's pointer (or icon) size.
  info->xHotspot = found->info.xHotspot * os2::pm::kSystemPointerSide / found->width;
  info->yHotspot = found->info.yHotspot * os2::pm::kSystemPointerSide / found->height;
  return TRUE;
}

BOOL WinDestroyPointer(HPOINTER pointer) {
  os2::pm::PointerTable& table = os2::pm::Table();
  POINTERINFO info;
  {
    std::lock_guard lock(table.mutex);
    auto found = table.pointers.find(pointer);
    if (found == table.pointers.end()) {
      os2::pm::SetLastError(PMERR_INVALID_HPTR);
      return FALSE;
    }
    info = found->second.info;
    table.pointers.erase(found);
  }
  os2::pm::DeleteBitmaps(info);
  return TRUE;
}

HPOINTER WinLoadPointer(HWND, HMODULE module, ULONG id) {
  const void* data = nullptr;
  ULONG size = 0;
  if (DosGetResource(module, RT_POINTER, id, &data) != NO_ERROR ||
      DosQueryResourceSize(module, RT_POINTER, id, &size) != NO_ERROR) {
    os2::pm::SetLastError(PMERR_INVALID_PARAMETER);
    return 0;
  }
  HPOINTER pointer = os2::pm::CreatePointerFromIcon({static_cast<const std::byte*>(data), size});
  if (!pointer) os2::pm::SetLastError(PMERR_INVALID_PARAMETER);
  return pointer;
}
