/*
 * Hands out anchor numbers, keeps one last-error slot per thread and copies string resources into
 * callers' buffers. SetLastError fills the slot; WinGetLastError empties it.
 */
#include "pmbase.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "dos/resources.h"

namespace {
thread_local ERRORID lastError = 0;
std::atomic<HAB> nextAnchor{1};
}  // namespace

namespace os2::pm {
// Error 0x1208 with severity 8 is stored as 0x00081208.
void SetLastError(ERRORID error, ERRORID severity) { lastError = (severity << 16) | error; }
}  // namespace os2::pm

HAB WinInitialize(ULONG) { return nextAnchor++; }

BOOL WinTerminate(HAB hab) { return hab != 0 ? TRUE : FALSE; }

ERRORID WinGetLastError(HAB) {
  ERRORID error = lastError;
  lastError = 0;
  return error;
}

LONG WinLoadString(HAB, HMODULE module, ULONG id, LONG bufferSize, PSZ buffer) {
  if (!buffer || bufferSize <= 0) return 0;
  const void* data = nullptr;
  ULONG size = 0;
  if (DosGetResource(module, RT_STRING, id, &data) != 0 || DosQueryResourceSize(module, RT_STRING, id, &size) != 0)
    return 0;
  auto* text = static_cast<const char*>(data);
  // Leaves room for the zero byte: a bufferSize of 5 takes at most 4 characters.
  size_t length = std::min<size_t>(strnlen(text, size), static_cast<size_t>(bufferSize - 1));
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<LONG>(length);
}
