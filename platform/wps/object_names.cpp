#include "object_names.h"

#include <charconv>
#include <string>

#include "object_table.h"
#include "winobject_api.h"

namespace os2::wps {

HOBJECT ResolveObjectName(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    HOBJECT handle = 0;
    auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), handle, 16);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return WakeObject(handle) ? handle : 0;
  }
  if (text.empty()) return 0;
  return WinQueryObject(std::string(text).c_str());
}

}  // namespace os2::wps
