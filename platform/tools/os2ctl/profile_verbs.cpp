// The profile verbs: `running` (the running user and system profile, one a
// line) and `ini get|set|dump`. This is their place; the profile layer's
// work fills the table.
#include "verbs.h"

namespace os2ctl {

std::span<const Verb> ProfileVerbs() { return {}; }

}  // namespace os2ctl
