#include "window_helpers.h"

#include <QLayout>
#include <QWidget>

#include "pm/windows.h"

void CentreWindow(HWND window) { CentreWindow(os2::pm::WidgetOf(window)); }

void CentreWindow(QWidget* window) { os2::pm::CentreOnScreen(window); }

void TrimSystemMenu(HWND dialog) { TrimSystemMenu(os2::pm::WidgetOf(dialog)); }

void TrimSystemMenu(QWidget* dialog) {
  if (dialog == nullptr) return;
  dialog = dialog->window();
  const bool wasVisible = dialog->isVisible();
  Qt::WindowFlags flags = dialog->windowFlags();
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
  dialog->setWindowFlags(flags);
  // No Size item: the frame keeps the size the dialog has.
  if (dialog->testAttribute(Qt::WA_Resized)) dialog->setFixedSize(dialog->size());
  else if (dialog->layout() != nullptr) dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
  else dialog->setFixedSize(dialog->sizeHint());
  if (wasVisible) dialog->show();
}
