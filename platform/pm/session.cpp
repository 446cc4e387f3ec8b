// The Qt application of a window run: made only when asked, with the
// missing display told in one line; the end of the run on SIGINT/SIGTERM;
// screenshots of top-level windows.
#include "pm/session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pm/pm_internal.h"
#include "prf/profile_internal.h"

namespace os2::pm {

namespace {

std::string programName = "wendaro";
std::string noDisplayHint;
std::atomic<bool> sessionOpen{false};
QApplication* ownApplication = nullptr;
int applicationArgc = 1;
char* applicationArgv[2] = {nullptr, nullptr};
std::vector<std::string> startupMessages;

std::atomic<bool> ending{false};
std::function<void()> endHandler;
QTimer* endTimer = nullptr;

int signalPipe[2] = {-1, -1};
QSocketNotifier* signalNotifier = nullptr;
struct sigaction previousInt {};
struct sigaction previousTerm {};

QObject* screenshotFilter = nullptr;

void SayNoDisplay() {
  std::fprintf(stderr, "%s: there is no display to show windows on%s%s\n", programName.c_str(),
               noDisplayHint.empty() ? "" : "; ", noDisplayHint.c_str());
}

bool DisplayNamed() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// While the application is made: Qt's platform complaints are kept back,
// and its fatal message (no plugin could start) ends the run with our line.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    startupMessages.push_back(message.toStdString());
    return;
  }
  SayNoDisplay();
  os2::prf::FlushAllProfiles();
  std::fflush(nullptr);
  std::_Exit(1);
}

// Once started, the platform plugins' notes about what they cannot do
// (offscreen cannot raise a window) are no news to anyone.
QtMessageHandler qtHandler = nullptr;
void RunMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && (message.startsWith(QStringLiteral("This plugin does not support")) ||
                               message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR"))))
    return;
  if (qtHandler != nullptr) qtHandler(type, context, message);
  else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

bool MakeApplication() {
  static std::string argv0;
  argv0 = programName;
  applicationArgv[0] = argv0.data();
  applicationArgc = 1;
  startupMessages.clear();
  qtHandler = qInstallMessageHandler(StartupMessageHandler);
  ownApplication = new QApplication(applicationArgc, applicationArgv);
  qInstallMessageHandler(RunMessageHandler);
  // Only the platform's own chatter stays back once it started.
  for (const std::string& message : startupMessages)
    if (message.find("qt.qpa") == std::string::npos && message.find("XDG_RUNTIME_DIR") == std::string::npos)
      std::fprintf(stderr, "%s\n", message.c_str());
  startupMessages.clear();
  return true;
}

// --- The end of the run ----------------------------------------------------------------

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void InstallSignals() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(signalNotifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    RequestEnd();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

void RemoveSignals() {
  if (signalPipe[0] < 0) return;
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  delete signalNotifier;
  signalNotifier = nullptr;
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

// One turn of the end: close what is open, innermost first as each loop
// returns; windows are closed only once no dialog is left, so an operation
// whose progress window still waits for it is never cut short.
void EndStep() {
  bool dialogsOpen = false;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog == nullptr || !dialog->isVisible()) continue;
    dialog->reject();
    dialogsOpen = true;
  }
  if (dialogsOpen || QApplication::activeModalWidget() != nullptr) return;
  bool windowsOpen = false;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    window->close();
    windowsOpen = true;
  }
  if (!windowsOpen && endTimer != nullptr) endTimer->stop();
}

void StartEnding() {
  if (endTimer == nullptr) {
    endTimer = new QTimer;
    endTimer->setInterval(50);
    QObject::connect(endTimer, &QTimer::timeout, EndStep);
  }
  endTimer->start();
  QTimer::singleShot(0, EndStep);
}

// --- Screenshots ----------------------------------------------------------------------

class ScreenshotFilter final : public QObject {
 public:
  explicit ScreenshotFilter(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || window->objectName().isEmpty()) return false;
    if (event->type() == QEvent::Show) {
      waiting_.insert(window);
    } else if (event->type() == QEvent::Paint && waiting_.remove(window)) {
      QPointer<QWidget> shown(window);
      QTimer::singleShot(0, window, [this, shown] {
        if (shown) shown->grab().save(folder_ + QLatin1Char('/') + shown->objectName() + QStringLiteral(".png"));
      });
    }
    return false;
  }

 private:
  QString folder_;
  QSet<QWidget*> waiting_;
};

void StartScreenshots() {
  const char* folder = std::getenv("WENDARO_SCREENSHOTS");
  if (folder == nullptr || *folder == '\0') return;
  screenshotFilter = new ScreenshotFilter(QString::fromLocal8Bit(folder));
  qApp->installEventFilter(screenshotFilter);
}

}  // namespace

BOOL OpenWindowSession(std::string_view name, std::string_view hint) {
  if (!name.empty()) programName = std::string(name);
  noDisplayHint = std::string(hint);
  if (sessionOpen) return TRUE;
  if (QApplication::instance() == nullptr) {
    if (!DisplayNamed()) {
      SayNoDisplay();
      return FALSE;
    }
    MakeApplication();
  }
  internal::StartDispatcher();
  internal::StartWindowPositions();
  InstallSignals();
  StartScreenshots();
  sessionOpen = true;
  return TRUE;
}

void CloseWindowSession() {
  if (!sessionOpen) return;
  sessionOpen = false;
  delete screenshotFilter;
  screenshotFilter = nullptr;
  delete endTimer;
  endTimer = nullptr;
  RemoveSignals();
  internal::DestroyHelpInstances();
  internal::StopWindowPositions();
  internal::StopDispatcher();
  if (ownApplication != nullptr) {
    delete ownApplication;
    ownApplication = nullptr;
    qInstallMessageHandler(qtHandler);
  }
  ending = false;
}

BOOL WindowSessionOpen() { return sessionOpen ? TRUE : FALSE; }

int RunMessageLoop() {
  if (!sessionOpen) return 1;
  return QApplication::exec();
}

BOOL EndRequested() { return ending ? TRUE : FALSE; }

void SetEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }

void RequestEnd() {
  if (ending.exchange(true)) return;
  if (endHandler) endHandler();
  if (sessionOpen) StartEnding();
}

}  // namespace os2::pm
