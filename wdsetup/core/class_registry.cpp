/*
 * Asks the shell for its class list in two calls, first for the byte count and then for the linked
 * entries, and walks these until a name matches exactly.
 */
#include "class_registry.h"

#include <cstddef>
#include <vector>

#include "wps/winobject_api.h"

namespace wdsetup {

bool ClassIsRegistered(std::string_view className) {
  ULONG size = 0;
  if (!WinEnumObjectClasses(nullptr, &size) || size == 0) return false;
  // Elements of max_align_t align the buffer for the entries. The + 1 covers the remainder: 100
  // bytes in 16-byte elements give 100 / 16 + 1 = 7.
  std::vector<std::max_align_t> buffer(size / sizeof(std::max_align_t) + 1);
  auto* first = reinterpret_cast<POBJCLASS>(buffer.data());
  if (!WinEnumObjectClasses(first, &size)) return false;
  for (POBJCLASS entry = first; entry; entry = entry->pNext)
    if (entry->pszClassName && className == entry->pszClassName) return true;
  return false;
}

}  // namespace wdsetup
