// OS/2 icon files from anywhere (ICONFILE settings, .ICON attributes), read
// as pictures and made into pointers, as the desktop view does.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pm/image/icon_reader.h"
#include "pm/pointers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::as_bytes(std::span(data, size));
  if (auto picture = os2::pm::ReadOs2Icon(bytes)) {
    volatile std::uint32_t sum = 0;
    for (std::uint32_t pixel : picture->argb) sum = sum + pixel;
  }
  if (HPOINTER pointer = os2::pm::CreatePointerFromIcon(bytes)) {
    if (auto shown = os2::pm::PointerPicture(pointer)) {
      volatile std::size_t pixels = shown->argb.size();
      (void)pixels;
    }
    WinDestroyPointer(pointer);
  }
  return 0;
}
