#include "pm_calls.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "help_table.h"
#include "interaction.h"
#include "prf/prf.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

std::mutex alarmsMutex;
std::vector<LONG> alarms;

}  // namespace

BOOL OpenWindowSession() {
  if (QApplication::instance()) return TRUE;
  if (!HasDisplay()) {
    std::fprintf(stderr, "wddesk: there is no display to show windows on; runs with /NOPROMPT need none\n");
    return FALSE;
  }
  static int argc = 1;
  static char name[] = "wddesk";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  return TRUE;
}

BOOL SessionEnding() { return FALSE; }

ULONG MessageBoxFor(QWidget* owner, std::optional<std::string_view> caption, std::string_view text, ULONG id,
                    ULONG, ULONG style) {
  QDialog box(owner);
  box.setObjectName(IdName(id));
  box.setWindowTitle(caption && !caption->empty() ? FromLocal8(std::string(*caption)) : QString("Wendaro"));
  auto* layout = new QVBoxLayout(&box);
  QString shown = FromLocal8(std::string(text));
  shown.remove('\r');
  layout->addWidget(new QLabel(shown, &box));
  auto* row = new QHBoxLayout;
  ULONG result = MBID_CANCEL;
  auto add = [&](const char* label, ULONG value) {
    auto* button = new QPushButton(label, &box);
    button->setObjectName(IdName(value));
    QObject::connect(button, &QPushButton::clicked, &box, [&box, &result, value] {
      result = value;
      box.accept();
    });
    row->addWidget(button);
    return button;
  };
  switch (style & 0x000F) {
    case MB_YESNO:
      add("~Yes", MBID_YES);
      add("~No", MBID_NO);
      result = MBID_NO;
      break;
    case MB_CANCEL: add("Cancel", MBID_CANCEL); break;
    default:
      add("OK", MBID_OK);
      result = MBID_OK;
      break;
  }
  layout->addLayout(row);
  box.exec();
  return result;
}

void Alarm(LONG kind) {
  {
    std::lock_guard lock(alarmsMutex);
    alarms.push_back(kind);
  }
  if (PrfQueryProfileInt(HINI_PROFILE, "PM_ControlPanel", "Beep", 1) != 0) QApplication::beep();
}

std::vector<LONG> TakeRecordedAlarms() {
  std::lock_guard lock(alarmsMutex);
  return std::exchange(alarms, {});
}

BOOL ChooseFile(QWidget* owner, FileDialogRequest& request) {
  QDialog dialog(owner);
  dialog.setObjectName("filedlg");
  dialog.setWindowTitle(FromLocal8(request.title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* name = new QLineEdit(FromLocal8(request.fullFile), &dialog);
  name->setObjectName("258");
  layout->addWidget(name);
  auto* ok = new QPushButton(request.okText.empty() ? QString("OK") : FromLocal8(request.okText), &dialog);
  ok->setObjectName("1");
  auto* cancel = new QPushButton("Cancel", &dialog);
  cancel->setObjectName("2");
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  layout->addWidget(ok);
  layout->addWidget(cancel);
  CentreWindow(&dialog);
  if (dialog.exec() != QDialog::Accepted) return FALSE;
  request.fullFile = Local8(name->text());
  return TRUE;
}

// --- Help -----------------------------------------------------------------------------

namespace {

struct HelpState {
  bool exists = false;
  QWidget* active = nullptr;
  QTextBrowser* window = nullptr;
  ULONG shownPanel = 0;
};
HelpState help;

}  // namespace

BOOL CreateHelpInstance() {
  help.exists = true;
  return TRUE;
}
BOOL HelpInstanceExists() { return help.exists; }
void DestroyHelpInstance() {
  delete help.window;
  help = {};
}
void AssociateHelp(QWidget*) {}
void DissociateHelp(QWidget* window) {
  if (help.active == window) help.active = nullptr;
}
void SetActiveHelpWindow(QWidget* window) { help.active = window; }

static BOOL ShowPanel(ULONG panel) {
  if (!help.window) {
    help.window = new QTextBrowser;
    help.window->setObjectName("help");
  }
  help.shownPanel = panel;
  help.window->setProperty("panel", static_cast<uint>(panel));
  help.window->setPlainText(QString("Panel %1").arg(panel));
  help.window->show();
  return TRUE;
}

BOOL ShowHelp(HelpRequest request) {
  if (!help.exists) return TRUE;
  switch (request) {
    case HelpRequest::Index: return ShowPanel(111);
    case HelpRequest::Contents: return ShowPanel(115);
    case HelpRequest::Keys: return ShowPanel(113);
    case HelpRequest::UsingHelp: return ShowPanel(114);
    case HelpRequest::General: break;
  }
  const ULONG window = help.active ? ObjectId(help.active) : 0;
  if (auto panel = HelpPanelFor(window, window)) return ShowPanel(*panel);
  return FALSE;
}

BOOL ShowControlHelp(QWidget* window, ULONG controlId) {
  if (!help.exists) return TRUE;
  if (auto panel = HelpPanelFor(ObjectId(window), controlId)) return ShowPanel(*panel);
  return FALSE;
}

void CentreWindow(QWidget* window) {
  window->adjustSize();
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->geometry();
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
  }
  window->show();
  window->raise();
}

void TrimSystemMenu(QWidget* window) {
  window->setWindowFlags((window->windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)) |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  window->setFixedSize(window->sizeHint());
}

}  // namespace wddesk::windows
