// The two window helpers every dialog of the suite uses: centring on the
// screen and the trimmed system menu. They sit beside the Qt-free services
// of common/ in a target of their own, because they need the window layer.
#pragma once

#include "pm/pmwin.h"

class QWidget;

// Moves the window, unchanged in size, to the middle of its screen:
// ((screen - frame) / 2, integer division), on top of the others, shown.
void CentreWindow(HWND window);
void CentreWindow(QWidget* window);

// Leaves the dialog's system menu only Move and Close: no minimise or
// maximise button and a fixed size (the size it was given, else the one its
// layout asks for).
void TrimSystemMenu(HWND dialog);
void TrimSystemMenu(QWidget* dialog);
