// A weak stand-in for DosSetPathInfo level 2 (set an FEA2LIST), so that the
// file calls that apply an EAOP2 (DosOpen, DosCreateDir) link and work before
// pathinfo.cpp is part of the build. pathinfo.cpp's definition replaces this
// one at link time; delete this file once it is in.
#include <cstring>

#include "companion.h"
#include "dos.h"
#include "paths.h"

using namespace os2::dos;

__attribute__((weak)) APIRET DosSetPathInfo(std::string_view path, ULONG level, void* buffer,
                                            ULONG length, ULONG options) {
  if (level != FIL_QUERYEASIZE) return ERROR_INVALID_LEVEL;
  auto* eaop = static_cast<EAOP2*>(buffer);
  if (!eaop || length < sizeof(EAOP2) || !eaop->fpFEA2List) return ERROR_INVALID_PARAMETER;
  ResolvedPath object;
  if (APIRET rc = ResolvePath(path, object)) return rc;
  if (!object.exists) return ERROR_FILE_NOT_FOUND;
  ULONG size = 0;
  std::memcpy(&size, eaop->fpFEA2List, sizeof size);
  EaSet given;
  if (APIRET rc = DecodeFea2List({static_cast<const std::byte*>(eaop->fpFEA2List), size}, given))
    return rc;
  ObjectMeta meta;
  if (APIRET rc = ReadMeta(object.host, object.isDirectory, meta)) return rc;
  for (Ea& ea : given) SetEa(meta.eas, std::move(ea));
  return WriteMeta(object.host, object.isDirectory, meta);
}
