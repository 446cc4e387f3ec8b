// What `wddesk /?` (also -h and --help) prints on stdout: the operations,
// every switch with its meaning, the response file keywords and the exit
// codes; and the version line of --version. Neither needs a display or
// touches the settings.
#pragma once

#include <string>
#include <string_view>

namespace wddesk {

std::string UsageText();
// "Wendaro WDDESK Version 1.20 May 24 1996".
std::string VersionText(std::string_view versionLine);

}  // namespace wddesk
