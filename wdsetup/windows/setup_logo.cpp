#include "product_information.h"
#include "setup_messages.h"
#include "setup_windows.h"

namespace wdsetup::windows {

// The suite's name, what this program is, and the version text the
// progress window shows too.
void ShowSetupLogo() {
  common::ShowProductInformation(nullptr, {"Wendaro", "System Setup", VersionText()}, common::ProductForm::StartUp);
}

}  // namespace wdsetup::windows
