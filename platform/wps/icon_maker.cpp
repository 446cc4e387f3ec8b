#include "icon_maker.h"

#include <atomic>

namespace os2::wps {
namespace {
std::atomic<IconMaker> installed{nullptr};
}

void SetIconMaker(IconMaker maker) { installed = maker; }

HPOINTER MakeObjectIcon(WPObject* object) {
  IconMaker maker = installed;
  return maker ? maker(object) : 0;
}

}  // namespace os2::wps
