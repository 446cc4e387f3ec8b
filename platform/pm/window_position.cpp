// Window positions as OS/2 keeps them (SWP), for WinStoreWindowPos and
// WinRestoreWindowPos of the shell layer: the frame's lower left corner
// with y from the bottom of the screen, its size and its state.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "pm/pm_internal.h"
#include "wps/winobject_api.h"

namespace os2::pm::internal {

namespace {

int ScreenHeight(const QWidget* window) {
  const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().height() : 0;
}

BOOL QueryPosition(HWND handle, SWP* position) {
  QWidget* window = OnMainThread() ? WidgetOf(handle) : nullptr;
  if (window == nullptr || position == nullptr) return FALSE;
  window = window->window();
  const QRect frame = window->frameGeometry();
  *position = SWP{};
  position->fl = SWP_SIZE | SWP_MOVE | (window->isVisible() ? SWP_SHOW : SWP_HIDE);
  if (window->isMinimized()) position->fl |= SWP_MINIMIZE;
  if (window->isMaximized()) position->fl |= SWP_MAXIMIZE;
  position->cx = frame.width();
  position->cy = frame.height();
  position->x = frame.x();
  position->y = ScreenHeight(window) - (frame.y() + frame.height());
  position->hwnd = handle;
  return TRUE;
}

BOOL ApplyPosition(HWND handle, const SWP* position) {
  QWidget* window = OnMainThread() ? WidgetOf(handle) : nullptr;
  if (window == nullptr || position == nullptr) return FALSE;
  window = window->window();
  if (position->fl & SWP_SIZE) {
    // The SWP holds the frame; the widget takes its inside.
    const QSize decoration = window->frameGeometry().size() - window->size();
    window->resize(position->cx - decoration.width(), position->cy - decoration.height());
  }
  if (position->fl & SWP_MOVE) {
    const int top = ScreenHeight(window) - position->y - window->frameGeometry().height();
    window->move(position->x, top);
  }
  if (position->fl & SWP_MINIMIZE) window->showMinimized();
  else if (position->fl & SWP_MAXIMIZE) window->showMaximized();
  return TRUE;
}

}  // namespace

void StartWindowPositions() { os2::wps::SetWindowPositionAccess(QueryPosition, ApplyPosition); }

void StopWindowPositions() { os2::wps::SetWindowPositionAccess(nullptr, nullptr); }

}  // namespace os2::pm::internal
