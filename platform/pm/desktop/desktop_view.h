// The desktop view (os2ctl shell): folder windows showing their content as
// icons with titles. Enter or a double click opens an object (a folder in a
// window of its own, anything else through wpViewObject); the pop-up menu
// offers Open, Delete and Help; dragging an object onto another hands it to
// the target's wpDragOver and wpDrop as a DRM_OBJECT item.
//
// For tests and screenshots: --open OBJECT opens an object once the window
// is filled, --drop OBJECT --on TARGET drops as a mouse would (--keys ctrl
// copies onto a folder, ctrl+shift makes a shadow there), and
// --screenshot saves the topmost window (a modal dialog if one is up) as
// PNG, cancels it and ends the view with exit code 0.
#pragma once

#include <string>

class QWidget;
class WPObject;

namespace os2::pm {

// A window that fills itself after it is shown (a thread finding records)
// holds this property true until it is done; a screenshot waits for it.
inline constexpr char kFillingProperty[] = "wendaroFilling";

struct DesktopViewOptions {
  std::string folder;      // empty: <WP_DESKTOP>
  std::string open;        // OBJECT to open
  std::string drop, on;    // OBJECT dropped on TARGET
  std::string keys;        // held at that drop: "", "ctrl" or "ctrl+shift"
  std::string screenshot;  // host file
};

// The settings notebook of an object: a General page (the title), then
// every page its class inserts (wpAddSettingsPages). A page's PAGEINFO
// pfnwp is, on this window layer, a PageMaker of the page's module: it
// makes the page's widget from pCreateParams. Shown; deleted when closed.
using PageMaker = QWidget* (*)(void* createParams, QWidget* parent);
QWidget* OpenSettingsNotebook(WPObject* object);

// A folder window (shown, deleted when closed), for programs and tests
// that drive the view themselves; null when the text names no folder.
QWidget* OpenFolderWindow(const std::string& folder);

// The exit code: 0 after the view was closed (or the screenshot taken),
// 1 when a named object does not exist or no window can be shown.
int RunDesktopView(const DesktopViewOptions& options);

}  // namespace os2::pm
