// The product information box (dialog 1100): the product bitmap, the
// product's name and title, the version line and OK. From the menu it stays
// until OK; at start-up it follows the system's LogoDisplayTime (positive:
// closes after that many milliseconds; 0: closes at once; negative or
// missing: stays until OK).
#pragma once

#include <string_view>

class QWidget;

namespace wddesk::windows {

enum class ProductForm { StartUp, Menu };

void ShowProductInformation(QWidget* owner, std::string_view versionLine, ProductForm form);

}  // namespace wddesk::windows
