// Pointers and icons of the window layer: HPOINTER handles over bitmaps
// (bitmaps.h). WinCreatePointerIndirect copies the bitmaps it is given;
// WinQueryPointerInfo answers the pointer's own copies (the caller does not
// delete them), with the hotspot in units of the system pointer or icon
// size (32); WinDestroyPointer frees the pointer and its bitmaps.
// WinLoadPointer reads a module's RT_POINTER resource as an OS/2 pointer
// or icon (icon_reader.h, the largest image). An object's icon
// (wpQueryIcon) is such a pointer, and the window layer shows every pointer
// through one mapping to a picture (PointerPicture). Built into the
// platform library (no Qt).
#pragma once

#include <optional>
#include <span>

#include "pm/bitmaps.h"
#include "pm/image/icon_reader.h"
#include "pm/pmwin.h"  // HWND, HWND_DESKTOP; HPOINTER comes with the shell's types

inline constexpr ERRORID PMERR_INVALID_HPTR = 0x101B;

struct POINTERINFO {
  ULONG fPointer = 0;  // TRUE a pointer, FALSE an icon
  LONG xHotspot = 0;
  LONG yHotspot = 0;
  HBITMAP hbmPointer = 0;  // AND and XOR masks, twice the picture's height
  HBITMAP hbmColor = 0;    // 0 for a black and white one
  HBITMAP hbmMiniPointer = 0;
  HBITMAP hbmMiniColor = 0;
};
using PPOINTERINFO = POINTERINFO*;

// hbmPointer is required (1 bit deep, even height); hbmColor and the mini
// pair are optional and must fit their mask (same width, half its height).
// 0 with PMERR_INV_HBITMAP or PMERR_INVALID_PARAMETER otherwise.
HPOINTER WinCreatePointerIndirect(HWND desktop, const POINTERINFO* info);
BOOL WinQueryPointerInfo(HPOINTER pointer, PPOINTERINFO info);
BOOL WinDestroyPointer(HPOINTER pointer);
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);

namespace os2::pm {

// An icon from the bytes of an OS/2 icon or pointer file (an ICONFILE, .ICON
// data, a resource); 0 when they are none.
HPOINTER CreatePointerFromIcon(std::span<const std::byte> bytes);
// An icon of a picture (PNG icons, the project's class pictures): 24-bit
// colour, a pixel of alpha below 128 transparent.
HPOINTER CreatePointerFromPicture(const IconPicture& picture);
// A copy that its new owner destroys (WinQueryPointerInfo, then
// WinCreatePointerIndirect, as the shell copies icons); 0 for none.
HPOINTER CopyPointer(HPOINTER pointer);
// What a pointer shows, composed from its mask and colour bitmaps.
std::optional<IconPicture> PointerPicture(HPOINTER pointer);

}  // namespace os2::pm
