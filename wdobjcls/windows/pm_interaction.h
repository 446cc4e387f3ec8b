// The object manager's questions as Presentation Manager boxes and the
// standard file dialog, while a window session is open; the console's
// otherwise (os2ctl, objman, a shell without windows).
#pragma once

#include "wdobjcls/interaction.h"

namespace wdobjcls {

class PmInteraction : public Interaction {
 public:
  ULONG ShowMessage(const Message& message) override;
  std::optional<std::string> ChooseSaveFile(const SaveDialog& dialog) override;
};

// Installs it as the current interaction (once per module).
void UseWindowsWhenOpen();

}  // namespace wdobjcls
