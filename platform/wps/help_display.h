// Where an object's help goes. Without a window layer wpDisplayHelp only
// keeps the request (LastHelpRequest); a window layer that shows objects
// installs the function that opens the help window for it.
#pragma once

#include <string>

#include "wptypes.h"

namespace os2::wps {

using HelpDisplay = BOOL (*)(ULONG panel, const std::string& library);
// Null: requests are only kept. Main thread, before the first object is shown.
void SetHelpDisplay(HelpDisplay display);
// TRUE when no display is installed; else the display's answer.
BOOL DisplayHelp(ULONG panel, const std::string& library);

}  // namespace os2::wps
