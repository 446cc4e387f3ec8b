#include "resources.h"

#include "dos.h"
#include "os2err.h"

namespace {

constexpr APIRET kResourceNotFound = 1814;

APIRET FindResource(HMODULE module, ULONG type, ULONG id, const ResourceEntry** found) {
  void* address = nullptr;
  APIRET rc = DosQueryProcAddr(module, 0, kResourceTableName, &address);
  if (rc == ERROR_INVALID_HANDLE) return rc;
  if (rc != NO_ERROR || !address) return kResourceNotFound;
  for (auto* entry = static_cast<const ResourceEntry*>(address); entry->type != 0; ++entry) {
    if (entry->type != type || entry->id != id) continue;
    *found = entry;
    return NO_ERROR;
  }
  return kResourceNotFound;
}

}  // namespace

APIRET DosGetResource(HMODULE module, ULONG type, ULONG id, const void** data) {
  if (!data) return ERROR_INVALID_PARAMETER;
  const ResourceEntry* entry = nullptr;
  APIRET rc = FindResource(module, type, id, &entry);
  if (rc == NO_ERROR) *data = entry->data;
  return rc;
}

APIRET DosQueryResourceSize(HMODULE module, ULONG type, ULONG id, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  const ResourceEntry* entry = nullptr;
  APIRET rc = FindResource(module, type, id, &entry);
  if (rc == NO_ERROR) *size = entry->length;
  return rc;
}

APIRET DosFreeResource(const void*) { return NO_ERROR; }
