// The shell's list of registered classes, as the installer asks it.
#pragma once

#include <string_view>

namespace wdsetup {

// Whether WinEnumObjectClasses lists the class (names compared with case).
bool ClassIsRegistered(std::string_view className);

}  // namespace wdsetup
