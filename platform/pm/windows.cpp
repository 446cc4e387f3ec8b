// Window handles, posted and sent messages, ids, modal dialogs and texts.
#include "pm/windows.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "pm/pm_internal.h"
#include "pm/session.h"

namespace os2::pm {

namespace {

constexpr const char* kHandleProperty = "os2.hwnd";

struct HandleEntry {
  QPointer<QWidget> widget;  // null for object handles
  bool isObject = false;
  MessageHandler handler;
};

// Handles are made and looked up on the main thread; WinPostMsg on any
// thread only asks whether one exists. So one mutex guards the table.
std::mutex handlesMutex;
std::unordered_map<HWND, HandleEntry> handles;
HWND nextHandle = 0x80000001;

HWND NewHandleLocked() {
  HWND handle = nextHandle++;
  if (nextHandle == 0) nextHandle = 0x80000001;  // never NULLHANDLE or HWND_DESKTOP
  return handle;
}

bool HandleExists(HWND window) {
  std::lock_guard lock(handlesMutex);
  return handles.count(window) != 0;
}

MessageHandler HandlerOf(HWND window) {
  std::lock_guard lock(handlesMutex);
  auto found = handles.find(window);
  return found == handles.end() ? MessageHandler{} : found->second.handler;
}

// A posted message on its way to the main thread.
class PostedMessageEvent final : public QEvent {
 public:
  static QEvent::Type EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  PostedMessageEvent(HWND window, ULONG message, MPARAM mp1, MPARAM mp2)
      : QEvent(EventType()), window(window), message(message), mp1(mp1), mp2(mp2) {}
  HWND window;
  ULONG message;
  MPARAM mp1;
  MPARAM mp2;
};

// Lives on the main thread; every posted message goes through it, so a
// worker only ever hands an event to QCoreApplication::postEvent (which is
// thread-safe) and one receiver keeps them in posting order.
class Dispatcher final : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != PostedMessageEvent::EventType()) return QObject::event(event);
    auto* posted = static_cast<PostedMessageEvent*>(event);
    if (posted->message == WM_QUIT) {
      QCoreApplication::exit(0);
      return true;
    }
    if (MessageHandler handler = HandlerOf(posted->window)) handler(posted->message, posted->mp1, posted->mp2);
    return true;
  }
};

std::atomic<Dispatcher*> dispatcher{nullptr};

void Forget(HWND handle) {
  std::lock_guard lock(handlesMutex);
  handles.erase(handle);
}

}  // namespace

// --- Internal --------------------------------------------------------------------------

namespace internal {

bool OnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

HWND RegisterObjectHandle(MessageHandler handler) {
  std::lock_guard lock(handlesMutex);
  HWND handle = NewHandleLocked();
  handles[handle] = HandleEntry{nullptr, true, std::move(handler)};
  return handle;
}

void ReleaseHandle(HWND handle) { Forget(handle); }

QWidget* OwnerOf(QWidget* window) {
  if (window == nullptr || window->parentWidget() == nullptr) return nullptr;
  return window->parentWidget()->window();
}

void StartDispatcher() {
  if (dispatcher.load() == nullptr) dispatcher.store(new Dispatcher);
}

void StopDispatcher() { delete dispatcher.exchange(nullptr); }

}  // namespace internal

// --- Handles -----------------------------------------------------------------------------

HWND WinHandleOf(QWidget* widget) {
  if (widget == nullptr) return NULLHANDLE;
  const QVariant known = widget->property(kHandleProperty);
  if (known.isValid()) return known.toUInt();
  HWND handle;
  {
    std::lock_guard lock(handlesMutex);
    handle = NewHandleLocked();
    handles[handle] = HandleEntry{widget, false, {}};
  }
  widget->setProperty(kHandleProperty, handle);
  QObject::connect(widget, &QObject::destroyed, [handle] { Forget(handle); });
  return handle;
}

QWidget* WidgetOf(HWND window) {
  std::lock_guard lock(handlesMutex);
  auto found = handles.find(window);
  return found == handles.end() ? nullptr : found->second.widget.data();
}

HWND WinSetMessageHandler(QWidget* widget, MessageHandler handler) {
  const HWND handle = WinHandleOf(widget);
  if (handle == NULLHANDLE) return NULLHANDLE;
  std::lock_guard lock(handlesMutex);
  handles[handle].handler = std::move(handler);
  return handle;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  QWidget* widget = WidgetOf(parent);
  if (widget == nullptr) return NULLHANDLE;
  return WinHandleOf(widget->findChild<QWidget*>(QString::number(id)));
}

ULONG WindowId(const QWidget* widget) {
  if (widget == nullptr) return 0;
  bool isNumber = false;
  const ULONG id = widget->objectName().toULong(&isNumber);
  return isNumber ? id : 0;
}

// --- Messages ------------------------------------------------------------------------------

}  // namespace os2::pm

BOOL WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  using namespace os2::pm;
  Dispatcher* target = dispatcher.load();
  if (target == nullptr || (message != WM_QUIT && !HandleExists(window))) return FALSE;
  QCoreApplication::postEvent(target, new PostedMessageEvent(window, message, mp1, mp2));
  return TRUE;
}

MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  using namespace os2::pm;
  if (!internal::OnMainThread()) return 0;
  if (MessageHandler handler = HandlerOf(window)) return handler(message, mp1, mp2);
  return 0;
}

namespace os2::pm {

// --- Dialogs ---------------------------------------------------------------------------------

ULONG RunModalDialog(QDialog& dialog) {
  if (EndRequested()) return DID_CANCEL;
  const int result = dialog.exec();
  if (result == QDialog::Accepted) return DID_OK;
  if (result == QDialog::Rejected) return DID_CANCEL;
  return static_cast<ULONG>(result);
}

void MakeHelpButton(QAbstractButton* button) {
  if (button == nullptr) return;
  button->setFocusPolicy(Qt::NoFocus);
  if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  QObject::connect(button, &QAbstractButton::clicked, button, [button] {
    QWidget* window = button->window();
    QWidget* focus = window->focusWidget();
    RequestHelp(focus != nullptr ? focus : window);
  });
}

void CentreOnScreen(QWidget* window) {
  if (window == nullptr) return;
  window = window->window();
  // Shown first: only then does the frame around the window have its size.
  window->show();
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect area = screen->geometry();
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
  }
  window->raise();
}

// --- Texts ---------------------------------------------------------------------------------

QString QtText(std::string_view text) {
  QString result;
  for (QChar c : QtPlainText(text)) {
    if (c == QLatin1Char('&')) result += QStringLiteral("&&");
    else if (c == QLatin1Char('~')) result += QLatin1Char('&');
    else result += c;
  }
  return result;
}

QString QtPlainText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string PlatformText(const QString& text) { return text.toStdString(); }

}  // namespace os2::pm
