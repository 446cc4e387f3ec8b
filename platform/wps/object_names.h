// How tools name an object on their command line: an object ID
// ("<WP_DESKTOP>"), a path, or a handle as tools print it ("0x20001").
#pragma once

#include <string_view>

#include "wptypes.h"

namespace os2::wps {
// 0 when the text names no object.
HOBJECT ResolveObjectName(std::string_view text);
}  // namespace os2::wps
