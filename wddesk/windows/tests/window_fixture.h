// A system as `os2ctl init` leaves it (profiles built, shell started,
// C:\Desktop there), WDDESK's run state as its start-up leaves it, and the
// main window open on it.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>

#include "dos/paths.h"
#include "dos/provision.h"
#include "dos/state.h"
#include "main_window.h"
#include "pm/recording.h"
#include "pm_calls.h"
#include "run_state.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"
#include "test_processes.h"
#include "window_interaction.h"
#include "window_script.h"

namespace wddesk::windows::test {

namespace fs = std::filesystem;

class WindowTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    StartRun();
  }
  void TearDown() override {
    ui.reset();
    DestroyHelp();
    CloseSettingsProfile();
    TheRunState() = RunState{};
    TheWorkplaceSettings() = WorkplaceSettings{};
    os2::pm::ClearRecordedAlarms();
  }

  // What the entry does before it opens the main window.
  void StartRun() {
    TheRunState() = RunState{};
    TheWorkplaceSettings() = WorkplaceSettings{};
    RunState& state = TheRunState();
    state.bootDrive[0] = os2::dos::BootDriveLetter();
    state.versionLine = "Version 1.20 May 24 1996";
    char path[kSettingsPathSize] = {};
    LocateSettingsProfile(sizeof path, path);
    state.settingsProfilePath = path;
    OpenSettingsProfile(0);
    LoadSettings(TheWorkplaceSettings());
    ui = std::make_unique<WindowInteraction>();
  }

  MainWindow& Main() {
    if (!ui->Main()) ui->OpenMainWindow(0);
    return *ui->Main();
  }
  QAction* Menu(const char* id) { return Main().findChild<QAction*>(id); }
  // Runs a menu command while the script answers its windows.
  void Choose(const char* id, std::deque<Step> steps) {
    WindowScript script(std::move(steps));
    QAction* action = Menu(id);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
    script.Finish();
  }
  // The same with the icon button of that id.
  void PressButton(const char* id, std::deque<Step> steps) {
    WindowScript script(std::move(steps));
    auto* button = Main().findChild<QToolButton*>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
    script.Finish();
  }
  QListView* List(const char* id) { return Main().findChild<QListView*>(id); }
  QString Field(const char* id) { return Main().findChild<QLabel*>(id)->text(); }
  void Select(const char* list, int row) {
    QListView* view = List(list);
    view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
  }
  QStringList Rows(const char* list) {
    QStringList rows;
    QAbstractItemModel* model = List(list)->model();
    for (int row = 0; row < model->rowCount(); ++row) rows << model->index(row, 0).data().toString();
    return rows;
  }

  std::filesystem::path Host(const std::string& relative) const { return prefix.DriveDir('C') / relative; }
  static std::pair<std::string, std::string> RunningPair() {
    const os2::dos::SystemState state = os2::dos::CurrentSystemState();
    return {state.userProfile, state.systemProfile};
  }

  // The progress window once its operation is over: its lines, then OK.
  static Step ProgressDone(QString* lines = nullptr) {
    return {"7700",
            [lines](QWidget* w) {
              if (lines) *lines = Child<QPlainTextEdit>(w, "7701")->toPlainText();
              Click(w, "2");
            },
            [](QWidget* w) { return Child<QPushButton>(w, "2")->isEnabled(); }};
  }
  // A backup from the menu, confirmed; the first one also agrees to make
  // the archive location.
  void BackUp(QString* lines = nullptr) {
    std::deque<Step> steps{Press("227", "6"), ProgressDone(lines)};
    if (!fs::exists(Host("ARCHIVE"))) steps.insert(steps.begin() + 1, Press("164", "6"));
    Choose("7512", std::move(steps));
  }

  std::unique_ptr<WindowInteraction> ui;
};

}  // namespace wddesk::windows::test
