// The windows' edge cases, as tables where several cases share one shape.
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest/QTest>

#include <atomic>
#include <thread>

#include "dos/dos.h"
#include "common/shared_log.h"

#include "engine/progress.h"
#include "interaction.h"
#include "pm/windows.h"
#include "prf/prf.h"
#include "progress_window.h"
#include "settings_dialogs.h"
#include "starters.h"
#include "window_fixture.h"

namespace wddesk::windows::test {
namespace {

// A log that another writer keeps appending to makes the operation's writer
// take turns (a pause after each of its lines), so an operation runs long
// enough to be stopped or closed while it runs.
class CrowdedLog {
 public:
  CrowdedLog() {
    WriteLogFileSpec(kLogFile);
    other_ = std::thread([this] {
      while (!done_) {
        common::WriteLogLine(kLogFile, "OTHER", "another station's line", common::kLogLineTimeout);
        DosSleep(10);
      }
    });
  }
  ~CrowdedLog() {
    done_ = true;
    other_.join();
  }
  CrowdedLog(const CrowdedLog&) = delete;
  CrowdedLog& operator=(const CrowdedLog&) = delete;

 private:
  static constexpr const char* kLogFile = "C:\\WD.LOG";
  std::atomic<bool> done_{false};
  std::thread other_;
};

bool HasLines(QWidget* window) { return !Child<QPlainTextEdit>(window, "7701")->toPlainText().isEmpty(); }

TEST_F(WindowTest, StopEndsABackupButNotARestore) {
  // Enough items that the operation is still running when Stop arrives.
  for (int n = 0; n < 40; ++n) prefix.WriteHostFile("drives/C/Desktop/Note" + std::to_string(n) + ".txt", "note");
  BackUp();
  const CrowdedLog crowdedLog;
  struct Case {
    const char* command;
    const char* question;
    const char* completed;
    bool completes;
  } cases[] = {
      {"7512", "227", "Completed Workplace Image Backup", false},
      {"7511", "190", "Completed Workplace Image Restore", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Select("7506", 0);
    const size_t setsBefore = Rows("7506").size();
    QString lines;
    std::deque<Step> steps{Press(c.question, "6"),
                           {"7700", [](QWidget* w) { Click(w, "7706"); }, HasLines},
                           ProgressDone(&lines)};
    if (std::string(c.command) == "7511") steps.push_back(Press("8200", "2"));
    Choose(c.command, std::move(steps));
    EXPECT_EQ(lines.contains(c.completed), c.completes) << lines.toStdString();
    if (!c.completes) EXPECT_EQ(Rows("7506").size(), setsBefore);
    EXPECT_FALSE(StopRequested());  // OK clears it
  }
}

TEST_F(WindowTest, ClosingTheProgressWindowWhileItRunsOnlyBeeps) {
  const CrowdedLog crowdedLog;
  os2::pm::ClearRecordedAlarms();
  bool stayedOpen = false;
  Choose("7512", {Press("227", "6"), Press("164", "6"),
                  {"7700",
                   [&](QWidget* w) {
                     w->close();
                     stayedOpen = w->isVisible();
                   },
                   [](QWidget* w) { return HasLines(w) && !Child<QPushButton>(w, "2")->isEnabled(); }},
                  ProgressDone()});
  EXPECT_TRUE(stayedOpen);
  const std::vector<ULONG> alarms = os2::pm::RecordedAlarms();
  EXPECT_NE(std::find(alarms.begin(), alarms.end(), WA_ERROR), alarms.end());
}

TEST_F(WindowTest, SpinButtonsKeepTheirLimits) {
  struct Case {
    const char* spin;
    int typed;
    ULONG stored;
    ULONG (*read)();
  } cases[] = {
      {"8109", 2, 3, ReadMaxWorkplaces},      {"8109", 37, 36, ReadMaxWorkplaces},
      {"8109", 20, 20, ReadMaxWorkplaces},    {"8105", 0, 1, ReadMaxGenerations},
      {"8105", 100000, 99999, ReadMaxGenerations}, {"8105", 12, 12, ReadMaxGenerations},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spin) + " " + std::to_string(c.typed));
    Choose("7516", {{"8100", [&](QWidget* w) {
                       Child<QSpinBox>(w, c.spin)->setValue(c.typed);
                       Click(w, "1");
                     }}});
    EXPECT_EQ(c.read(), c.stored);
  }
}

TEST_F(WindowTest, StatusLineExplainsTheCommandUnderThePointer) {
  struct Case {
    const char* id;
    const char* text;
  } menuItems[] = {
      {"7529", "Creates a new desktop from INI.RC and INISYS.RC"},
      {"7512", "Backs up the current workplace image to the archive"},
      {"7511", "Restores the selected archive set to the workplace"},
      {"7522", "Restarts the workplace or switches to another desktop"},
      {"7530", "Lets you change an on-line workplace name"},
      {"7527", "Searches for unlisted on-line workplaces"},
      {"7528", "Creates an icon that lets you switch to the selected workplace"},
      {"7525", "Deletes the selected archive set"},
      {"7524", "Deletes the selected on-line workplace"},
      {"7519", "Saves parameters in a file for later use"},
      {"7518", "Reads parameters from a file"},
      {"7521", "Update CONFIG.SYS after last restore"},
      {"7515", "Lets you select the archive location"},
      {"7501", "Lets you select additional backup files."},
      {"7516", "Sets backup and restore preferences"},
      {"7520", "Lets you select a log file"},
      {"7526", "Disables log file"},
      {"111", "Displays the help index"},
      {"115", "Displays on-line help table of contents"},
      {"7507", "Displays on-line help"},
      {"113", "Displays a list of short-cut keys"},
      {"114", "Tells you how to use the on-line help"},
      {"7514", "Displays product information"},
  };
  QLabel* status = Main().findChild<QLabel*>("7513");
  EXPECT_EQ(status->text(), "Message");
  for (const Case& c : menuItems) {
    SCOPED_TRACE(c.id);
    Menu(c.id)->hover();
    EXPECT_EQ(status->text(), c.text);
  }

  // The pointer over a button or list; a move within it does not rewrite it.
  const Case controls[] = {{"7509", "Removes the selected archive set or on-line workplace"},
                           {"7506", "List of workplace archive sets"},
                           {"7523", "List of on-line workplaces"},
                           {"7502", ""}};
  for (const Case& c : controls) {
    SCOPED_TRACE(c.id);
    QWidget* control = Main().findChild<QWidget*>(c.id, Qt::FindChildrenRecursively);
    if (auto* list = qobject_cast<QListView*>(control)) control = list->viewport();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(control, &enter);
    EXPECT_EQ(status->text(), c.text);
    status->setText("kept");
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    EXPECT_EQ(status->text(), "kept");
  }
}

TEST_F(WindowTest, TheTwoListsAreOneSelection) {
  BackUp();
  const OnlineWorkplace paths{"C:\\OS2\\OS2.INI", "C:\\OS2\\OS2SYS.INI", "C:\\Desktop"};
  ASSERT_TRUE(WriteOnlineWorkplace("Desktop", paths));
  Main().Refresh();
  Select("7506", 0);
  Select("7523", 0);
  EXPECT_FALSE(ui->SelectedArchiveEntry());
  EXPECT_EQ(ui->SelectedOnlineWorkplace(), "Desktop");
  // Delete now means the on-line workplace.
  PressButton("7509", {Press("226", "7")});
  EXPECT_EQ(os2::pm::RecordedBoxes().back().id, 226u);

  Select("7506", 0);
  EXPECT_FALSE(ui->SelectedOnlineWorkplace());
  PressButton("7509", {Press("189", "7")});

  List("7506")->clearSelection();
  os2::pm::ClearRecordedAlarms();
  Main().Command(7509);
  EXPECT_EQ(os2::pm::RecordedAlarms(), std::vector<ULONG>{WA_ERROR});
}

TEST_F(WindowTest, EnterOnAListEntryRestoresOrSwitches) {
  BackUp();
  Main().Refresh();
  struct Case {
    const char* list;
    const char* window;  // what the command opens first
  } cases[] = {{"7506", "190"}, {"7523", "7000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Select(c.list, 0);
    os2::pm::ClearRecordedAlarms();
    WindowScript script({Press(c.window, std::string(c.window) == "190" ? "7" : "2")});
    QListView* list = List(c.list);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    script.Finish();
    const std::vector<ULONG> alarms = os2::pm::RecordedAlarms();
    ASSERT_FALSE(alarms.empty());
    EXPECT_EQ(alarms.front(), WA_NOTE);
  }
  EXPECT_EQ(RunningPair().first, "C:\\OS2\\OS2.INI");
}

TEST_F(WindowTest, ProductInformationAtStartFollowsTheLogoTime) {
  struct Case {
    const char* logoTime;  // none: the key is missing
    bool shown;
    bool closesItself;
  } cases[] = {{nullptr, true, false}, {"-1", true, false}, {"0", false, true}, {"500", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logoTime ? c.logoTime : "missing");
    PrfWriteProfileString(HINI_USERPROFILE, "PM_ControlPanel", "LogoDisplayTime", c.logoTime);
    bool seen = false;
    std::deque<Step> steps;
    if (c.shown && !c.closesItself) steps.push_back(Press("1100", "1"));
    if (c.shown && c.closesItself) steps.push_back({"1100", [&](QWidget*) { seen = true; }});
    WindowScript script(std::move(steps), 5000);
    ui->ShowProductInformation("Version 1.20 May 24 1996");
    script.Finish();
    if (c.closesItself) EXPECT_EQ(seen, c.shown);
    EXPECT_EQ(FindTopLevel("1100"), nullptr);
  }
}

TEST_F(WindowTest, MissingArchiveLocationLeavesTheArchiveListEmpty) {
  BackUp();
  WriteArchiveLocation("C:\\NOWHERE");
  Main().Refresh();
  EXPECT_EQ(Rows("7506").size(), 0);
  EXPECT_EQ(Field("7502"), "C:\\NOWHERE");
  Choose("7511", {Press("256", "2")});
}

TEST_F(WindowTest, ResetWithTheUserProfileClearedReportsTheMissingProfile) {
  Choose("7522", {{"7000", [](QWidget* w) {
                     Type(w, "7003", "");
                     Click(w, "1");
                   }},
                  Press("224", "2")});
  EXPECT_EQ(RunningPair().first, "C:\\OS2\\OS2.INI");
}

TEST_F(WindowTest, CommandLineBackupShowsItsWindowsWithoutTheMainWindow) {
  bool helpReady = false;
  WindowScript script({Press("227", "6"), Press("164", "6"),
                       {"7700",
                        [&](QWidget* w) {
                          helpReady = HelpInstance() != NULLHANDLE;
                          Click(w, "2");
                        },
                        [](QWidget* w) { return Child<QPushButton>(w, "2")->isEnabled(); }}});
  EXPECT_EQ(StartBackup(0, *ui, Owner::Desktop), StartResult::Ended);
  script.Finish();
  EXPECT_EQ(ui->Main(), nullptr);
  EXPECT_TRUE(helpReady);
  EXPECT_TRUE(fs::exists(Host("ARCHIVE/R0000000.CTL")));
  DestroyHelp();
}

TEST_F(WindowTest, DialogsOfACommandLineRunHaveHelpOfTheirOwn) {
  struct Case {
    StartResult (*start)(HAB, Interaction&, Owner);
    const char* dialog;
    USHORT panel;
  } cases[] = {{StartSwitch, "7000", 7000}, {StartNewWorkplace, "8300", 8300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    USHORT shown = 0;
    WindowScript script({{c.dialog, [&](QWidget* w) {
                            QTest::keyClick(w, Qt::Key_F1);
                            shown = os2::pm::QueryHelpWindow(HelpInstance()).panel;
                            Click(w, "2");
                          }}});
    c.start(0, *ui, Owner::Desktop);
    script.Finish();
    EXPECT_EQ(shown, c.panel);
    DestroyHelp();
  }
}

TEST_F(WindowTest, ProgressLinesPostedWhileTheWindowIsBusyArriveInOrder) {
  constexpr int kLines = 10000;
  ProgressWindow window(nullptr);
  std::thread worker([&window] {
    for (int i = 0; i < kLines; ++i) window.Queue().Post({WM_PROGRESS_TEXT, "line " + std::to_string(i) + "\n"});
    window.Queue().Post({WM_PROGRESS_DONE, {}});
  });
  // The main thread is busy while the worker posts; nothing waits for it.
  worker.join();
  QString lines;
  WindowScript script({ProgressDone(&lines)});
  RunDialog(window);
  script.Finish();
  const QStringList got = lines.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(got.size(), kLines);
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(got[i], QString("line %1").arg(i));
}

class BootDriveDTest : public os2::test::PrefixTest {
 protected:
  void TearDown() override { DestroyHelp(); }
};

TEST_F(BootDriveDTest, CreateWorkplaceProposesTheBootDrivesResourceFiles) {
  prefix.AddDrive('D');
  prefix.Configure([](os2::dos::SystemConfig& config) { config.bootDrive = 'D'; });
  RunState state;
  WindowScript script({{"8300", [](QWidget* w) {
                          EXPECT_EQ(Child<QLineEdit>(w, "8302")->text(), "D:\\OS2\\INI.RC");
                          EXPECT_EQ(Child<QLineEdit>(w, "8303")->text(), "D:\\OS2\\INISYS.RC");
                          Type(w, "8303", "");
                          Click(w, "1");
                        }}});
  EXPECT_EQ(RunCreateDialog(nullptr, state), kDialogOk);
  EXPECT_EQ(state.pendingUserResourceFile, "D:\\OS2\\INI.RC");
  EXPECT_EQ(state.pendingSystemResourceFile, std::nullopt);
}

TEST_F(BootDriveDTest, ADriveThatIsNotReadyClosesTheDirectoryDialog) {
  prefix.AddDrive('D');
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['D'].notReady = true; });
  DirectoryRequest request{"Select Directory", "C:\\"};
  WindowScript script({{"7900", [](QWidget* w) {
                          auto* drives = Child<QListView>(w, "7903");
                          ASSERT_EQ(drives->model()->rowCount(), 2);
                          EXPECT_EQ(drives->model()->index(1, 0).data().toString(), " D:");
                          emit drives->activated(drives->model()->index(1, 0));
                        }}});
  EXPECT_EQ(RunDirectoryDialog(nullptr, request), kDialogCancel);
  script.Finish();
  EXPECT_EQ(FindTopLevel("7900"), nullptr);
}

}  // namespace
}  // namespace wddesk::windows::test
