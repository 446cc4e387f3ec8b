// The suite's product information dialog (1100), which every program shows
// from its Help menu and as its start-up logo: the product bitmap (1103)
// centred at the top, the product's name as the title and first line, a
// second line, the version line and OK.
//
// From a menu it is centred, its system menu trimmed, and it stays until OK.
// As the start-up logo it follows the system's logo setting, LogoDisplayTime
// of PM_ControlPanel in the running profiles (missing: -1): a positive value
// closes it after that many milliseconds, 0 shows nothing at all, a negative
// value leaves it until OK.
#pragma once

#include <string>

class QWidget;

namespace common {

struct ProductText {
  std::string name;         // the title and the first line
  std::string title;        // the second line, left empty when it is the name again (in any case)
  std::string versionLine;  // as the program built it ("Version 1.20 May 24 1996")
};

enum class ProductForm { StartUp, Menu };

// Modal over `owner` (none: the desktop); F1 in it asks the owner's help.
void ShowProductInformation(QWidget* owner, const ProductText& text, ProductForm form);

}  // namespace common
