// The options dialog and the progress window, driven by their controls'
// ids as a user would, with the installation running for real behind them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <thread>

#include "pm/help_library.h"
#include "setup_windows.h"
#include "testsupport/test_running_profiles.h"

namespace wdsetup::windows {
namespace {

namespace fs = std::filesystem;

template <typename T>
T* Control(QWidget* window, const char* id) {
  T* control = window->findChild<T*>(id);
  EXPECT_NE(control, nullptr) << id;
  return control;
}

void SaveScreenshot(QWidget* window) {
  fs::create_directories(WDSETUP_SCREENSHOTS);
  window->grab().save(QString::fromStdString(std::string(WDSETUP_SCREENSHOTS) + "/wdsetup_" +
                                             window->objectName().toStdString() + ".png"));
}

class SetupWindowsTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    prefix.WriteHostFile("drives/C/CONFIG.SYS", "LIBPATH=.;\r\n");
    for (const char* name : {"WDDESK.EXE", "WDOBJED.EXE"}) prefix.WriteHostFile(fs::path("drives/C/SRC") / name, name);
    run.sourceDirectory = "C:\\SRC";
    run.options.buildObjects = false;
  }
  void TearDown() override {
    if (worker.joinable()) worker.join();
  }

  // What the program does on "Install": the progress window, then the
  // procedure on its own thread.
  void Start(SetupRun& chosen) {
    progress = std::make_unique<ProgressWindow>();
    chosen.report.sink = progress->Sink();
    progress->show();
    worker = std::thread([&chosen] { InstallSuite(chosen); });
  }

  SetupRun run;
  std::unique_ptr<ProgressWindow> progress;
  std::thread worker;
};

TEST_F(SetupWindowsTest, OptionsChosenInTheDialogDecideWhatIsInstalled) {
  run.sourceDirectory = "A:\\";
  OptionsDialog dialog(run, [this](SetupRun& chosen) { Start(chosen); });
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Wendaro - Install");
  EXPECT_EQ(Control<QLineEdit>(&dialog, "8505")->text(), "A:\\");
  EXPECT_EQ(Control<QLineEdit>(&dialog, "8507")->text(), "C:\\KSY");
  EXPECT_FALSE(Control<QCheckBox>(&dialog, "8509")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(&dialog, "8513")->isChecked());
  SaveScreenshot(&dialog);

  Control<QCheckBox>(&dialog, "8513")->click();  // no object editor
  Control<QLineEdit>(&dialog, "8505")->setText("c:\\src");
  Control<QLineEdit>(&dialog, "8507")->setText("c:\\suite\\");
  Control<QPushButton>(&dialog, "1")->click();
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_NE(progress, nullptr);

  QPushButton* exit = Control<QPushButton>(progress.get(), "2");
  QTRY_VERIFY_WITH_TIMEOUT(exit->isEnabled(), 20000);
  const QString log = Control<QPlainTextEdit>(progress.get(), "1605")->toPlainText();
  EXPECT_TRUE(log.startsWith("Creating Target directories.\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("Copying C:\\SRC\\WDDESK.EXE to C:\\SUITE\\BIN\n")) << log.toStdString();
  EXPECT_FALSE(log.contains("WDOBJED")) << log.toStdString();
  EXPECT_TRUE(log.endsWith("Install completed.\n")) << log.toStdString();
  EXPECT_EQ(Control<QSlider>(progress.get(), "1604")->value(), 99);
  EXPECT_TRUE(fs::exists(prefix.DriveDir('C') / "SUITE" / "BIN" / "WDDESK.EXE"));
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "SUITE" / "BIN" / "WDOBJED.EXE"));
  SaveScreenshot(progress.get());
  exit->click();
  EXPECT_FALSE(progress->isVisible());
}

TEST_F(SetupWindowsTest, TheProgressWindowCannotBeClosedUntilTheProcedureIsOver) {
  ProgressWindow window;
  window.show();
  EXPECT_EQ(window.windowTitle(), "Wendaro");
  EXPECT_EQ(Control<QLabel>(&window, "1603")->text(), "May 24 1996");
  EXPECT_EQ(Control<QLabel>(&window, "1602")->text(), "Version 1.20");  // the date once, below
  const ProgressSink sink = window.Sink();
  std::thread([&sink] {
    sink.progress("Creating Target directories.\n", 0);
    sink.progress("Updating CONFIG.SYS.\n", 10);
  }).join();
  QTRY_COMPARE(Control<QSlider>(&window, "1604")->value(), 10);
  EXPECT_EQ(Control<QPlainTextEdit>(&window, "1605")->toPlainText(),
            "Creating Target directories.\nUpdating CONFIG.SYS.\n");
  window.close();
  EXPECT_TRUE(window.isVisible());  // only a beep
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());

  std::thread([&sink] { sink.stopped(); }).join();
  QTRY_VERIFY(Control<QPushButton>(&window, "2")->isEnabled());
  EXPECT_EQ(Control<QSlider>(&window, "1604")->value(), 10);  // stopped, not finished
  window.close();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace wdsetup::windows

namespace wdsetup::windows {
namespace {

// The books the installer copies open in the help window's format, every
// link naming a panel they have.
TEST(SetupBooksTest, BooksAreHelpLibraries) {
  for (const char* name : {"WDDESK.INF", "WPSGUIDE.INF"}) {
    std::ifstream in(fs::path(WDSETUP_DIST) / name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    os2::pm::HelpLibrary library;
    os2::pm::HelpLibraryError error;
    EXPECT_TRUE(os2::pm::ParseHelpLibrary(text.str(), library, error)) << name << ":" << error.line << " " << error.reason;
    EXPECT_GE(library.panels.size(), 5u) << name;
  }
}

}  // namespace
}  // namespace wdsetup::windows
