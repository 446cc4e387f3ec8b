// The main window's functions end to end, driven as a user drives them, with
// the emulated system looked at afterwards.
#include <QLineEdit>
#include <QSpinBox>
#include <QCheckBox>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include "pm/help_library.h"
#include "pm/windows.h"
#include "prf/prf.h"
#include "settings_dialogs.h"
#include "switch_icon.h"
#include "help_table.h"
#include "window_fixture.h"
#include "wps/object_store.h"

namespace wddesk::windows::test {
namespace {

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A second valid pair of profiles beside the running one, and its desktop.
OnlineWorkplace CopyOfRunningWorkplace(const fs::path& drive, const std::string& stem) {
  fs::copy_file(drive / "OS2/OS2.INI", drive / ("OS2/" + stem + ".INI"));
  fs::copy_file(drive / "OS2/OS2SYS.INI", drive / ("OS2/" + stem + "SYS.INI"));
  fs::create_directories(drive / stem);
  return {"C:\\OS2\\" + stem + ".INI", "C:\\OS2\\" + stem + "SYS.INI", "C:\\" + stem};
}

TEST_F(WindowTest, BackupFromTheMenuListsTheNewSetFirst) {
  ASSERT_EQ(Rows("7506").size(), 0);
  QString lines;
  BackUp(&lines);
  EXPECT_TRUE(lines.contains("Initiated Workplace Image Backup")) << lines.toStdString();
  EXPECT_TRUE(lines.contains("Backup dir C:\\Desktop")) << lines.toStdString();
  EXPECT_TRUE(lines.contains("Completed Workplace Image Backup")) << lines.toStdString();
  EXPECT_TRUE(fs::exists(Host("ARCHIVE/R0000000.CTL")));
  const QStringList rows = Rows("7506");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith("Created ")) << rows[0].toStdString();

  BackUp();
  ASSERT_EQ(Rows("7506").size(), 2);
  EXPECT_GE(Rows("7506")[0], Rows("7506")[1]);
  EXPECT_EQ(ui->Main()->SelectedArchiveEntry(), std::nullopt);
  Select("7506", 0);
  const std::optional<ArchiveListEntry> selected = ui->Main()->SelectedArchiveEntry();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->text, Rows("7506")[0].toStdString());
  EXPECT_TRUE(fs::exists(Host("ARCHIVE/" + selected->controlFileName)));
  Main().Refresh();  // lists the running workplace entered by the first fill
  SaveScreenshot(&Main(), "7500");
}

TEST_F(WindowTest, DeclinedBackupWritesNothing) {
  Choose("7512", {Press("227", "7")});
  EXPECT_FALSE(fs::exists(Host("ARCHIVE")));
}

TEST_F(WindowTest, RestoreOfTheSelectedSetRunsItAndListsItUnderTheTypedName) {
  BackUp();
  Select("7506", 0);
  QString lines;
  Choose("7511", {Press("190", "6"), ProgressDone(&lines),
                  {"8200", [](QWidget* w) {
                     Type(w, "8201", "Restored");
                     Click(w, "1");
                   }}});
  EXPECT_TRUE(lines.contains("Completed Workplace Image Restore")) << lines.toStdString();
  // The set came back beside the running workplace, which now runs it.
  const auto running = RunningPair();
  EXPECT_EQ(running.first, "C:\\OS2\\OS20.INI");
  const std::optional<OnlineWorkplace> entry = QueryOnlineWorkplace("Restored");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->userProfile, running.first);
  EXPECT_EQ(entry->systemProfile, running.second);
  EXPECT_TRUE(Rows("7523").contains("Restored"));
  EXPECT_EQ(Field("7504").toStdString(), running.first);
}

TEST_F(WindowTest, RestoreWithoutASelectionAsksForOne) {
  BackUp();
  Choose("7511", {Press("256", "2")});
  EXPECT_EQ(RunningPair().first, "C:\\OS2\\OS2.INI");
}

TEST_F(WindowTest, ResetSwitchesToTheProfilesTyped) {
  const OnlineWorkplace other = CopyOfRunningWorkplace(prefix.DriveDir('C'), "ALT");
  Choose("7522", {{"7000", [&](QWidget* w) {
                     EXPECT_EQ(Child<QLineEdit>(w, "7001")->text(), "C:\\OS2\\OS2.INI");
                     EXPECT_EQ(Child<QLineEdit>(w, "7003")->text(), "C:\\OS2\\OS2.INI");
                     EXPECT_TRUE(Child<QLineEdit>(w, "7001")->isReadOnly());
                     Type(w, "7003", QString::fromStdString(other.userProfile));
                     Type(w, "7004", QString::fromStdString(other.systemProfile));
                     Click(w, "1");
                   }},
                  ProgressDone()});
  EXPECT_EQ(RunningPair(), std::make_pair(other.userProfile, other.systemProfile));
  EXPECT_EQ(Field("7505").toStdString(), other.systemProfile);
}

TEST_F(WindowTest, ResetOfASelectedOnlineWorkplaceShowsItsNameAndProfiles) {
  const OnlineWorkplace other = CopyOfRunningWorkplace(prefix.DriveDir('C'), "ALT");
  ASSERT_TRUE(WriteOnlineWorkplace("Other", other));
  Main().Refresh();
  ASSERT_TRUE(Rows("7523").contains("Other"));
  Select("7523", static_cast<int>(Rows("7523").indexOf("Other")));
  Choose("7522", {{"7000", [&](QWidget* w) {
                     EXPECT_EQ(Child<QLineEdit>(w, "7006")->text(), "Other");
                     EXPECT_EQ(Child<QLineEdit>(w, "7003")->text().toStdString(), other.userProfile);
                     EXPECT_EQ(Child<QLineEdit>(w, "7004")->text().toStdString(), other.systemProfile);
                     Click(w, "2");
                   }}});
  EXPECT_EQ(RunningPair().first, "C:\\OS2\\OS2.INI");
}

TEST_F(WindowTest, NewWorkplaceFromTheProposedResourceFiles) {
  QString lines;
  Choose("7529", {{"8300", [](QWidget* w) {
                     EXPECT_EQ(Child<QLineEdit>(w, "8302")->text(), "C:\\OS2\\INI.RC");
                     EXPECT_EQ(Child<QLineEdit>(w, "8303")->text(), "C:\\OS2\\INISYS.RC");
                     Click(w, "1");
                   }},
                  ProgressDone(&lines),
                  {"8200", [](QWidget* w) {
                     Type(w, "8201", "Fresh");
                     Click(w, "1");
                   }}});
  EXPECT_TRUE(lines.contains("Desktop Creation Complete")) << lines.toStdString();
  const std::optional<OnlineWorkplace> fresh = QueryOnlineWorkplace("Fresh");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->userProfile, RunningPair().first);
  EXPECT_NE(RunningPair().first, "C:\\OS2\\OS2.INI");
  EXPECT_TRUE(Rows("7523").contains("Fresh"));
}

TEST_F(WindowTest, PreferencesAreWrittenOnOkOnly) {
  Choose("7516", {{"8100", [](QWidget* w) {
                     Child<QSpinBox>(w, "8105")->setValue(4);
                     Child<QCheckBox>(w, "8103")->setChecked(true);
                     Child<QCheckBox>(w, "8102")->setChecked(false);
                     Click(w, "2");
                   }}});
  EXPECT_EQ(ReadMaxGenerations(), 9u);
  EXPECT_EQ(ReadUpdateConfigSys(), 1u);

  std::string chosen;
  Choose("7516", {{"8100", [&](QWidget* w) {
                     EXPECT_EQ(Child<QSpinBox>(w, "8109")->value(), 36);
                     Child<QSpinBox>(w, "8105")->setValue(4);
                     Child<QSpinBox>(w, "8109")->setValue(5);
                     Child<QCheckBox>(w, "8103")->setChecked(true);
                     Child<QCheckBox>(w, "8102")->setChecked(false);
                     Child<QCheckBox>(w, "8104")->setChecked(false);
                     Child<QCheckBox>(w, "8106")->setChecked(false);
                     auto* user = Child<QListView>(w, "8107");
                     ASSERT_GT(user->model()->rowCount(), 0);
                     chosen = user->model()->index(0, 0).data().toString().toStdString();
                     user->selectionModel()->select(user->model()->index(0, 0), QItemSelectionModel::Select);
                     Click(w, "1");
                   }}});
  EXPECT_EQ(ReadMaxGenerations(), 4u);
  EXPECT_EQ(ReadMaxWorkplaces(), 5u);
  EXPECT_EQ(ReadCleanupAfterRestore(), 1u);
  EXPECT_EQ(ReadUpdateConfigSys(), 0u);
  EXPECT_EQ(ReadReUseDefaultNames(), 0u);
  EXPECT_EQ(ReadRunPortabilityProcedure(), 0u);
  std::vector<char> block(ReadCopyUserApplications());
  ReadCopyUserApplications(block);
  EXPECT_EQ(SplitNameList(block), std::vector<std::string>{chosen});
  EXPECT_EQ(ReadCopySystemApplications(), 0u);

  // Shown selected again; unselected and OK deletes the key.
  Choose("7516", {{"8100", [&](QWidget* w) {
                     auto* user = Child<QListView>(w, "8107");
                     ASSERT_EQ(user->selectionModel()->selectedRows().size(), 1);
                     EXPECT_EQ(user->selectionModel()->selectedRows()[0].row(), 0);
                     user->clearSelection();
                     Click(w, "1");
                   }}});
  EXPECT_EQ(ReadCopyUserApplications(), 0u);
}

TEST_F(WindowTest, AdditionalFilesAddRemoveAndDefault) {
  auto storedFiles = [] {
    std::vector<char> block(ReadImageBackupFiles());
    ReadImageBackupFiles(block);
    return SplitNameList(block);
  };
  const std::vector<std::string> defaults{"C:\\CONFIG.SYS", "C:\\AUTOEXEC.BAT", "C:\\STARTUP.CMD"};
  WriteImageBackupFiles(JoinNameList({"C:\\ONE.TXT", "C:\\TWO.TXT"}));

  // Add one, remove the first (confirmed), keep.
  Choose("7501", {{"7600",
                   [](QWidget* w) {
                     EXPECT_EQ(Child<QListView>(w, "7601")->model()->rowCount(), 2);
                     Click(w, "7602");
                   }},
                  {"7800",
                   [](QWidget* w) {
                     EXPECT_EQ(w->windowTitle(), "Add Backup File");
                     Type(w, "7807", "C:\\THREE.TXT");
                     Click(w, "1");
                   }},
                  {"7600",
                   [](QWidget* w) {
                     auto* list = Child<QListView>(w, "7601");
                     list->setCurrentIndex(list->model()->index(0, 0));
                     Click(w, "7603");
                   },
                   [](QWidget* w) { return Child<QListView>(w, "7601")->model()->rowCount() == 3; }},
                  Press("151", "6"),
                  {"7600", [](QWidget* w) { Click(w, "1"); },
                   [](QWidget* w) { return Child<QListView>(w, "7601")->model()->rowCount() == 2; }}});
  EXPECT_EQ(storedFiles(), (std::vector<std::string>{"C:\\TWO.TXT", "C:\\THREE.TXT"}));
  const std::vector<os2::pm::BoxRecord> boxes = os2::pm::RecordedBoxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "Remove Backup File");
  EXPECT_EQ(boxes.back().style & MB_DEFBUTTON2, MB_DEFBUTTON2);

  // Default is stored at once, even when the dialog is then cancelled.
  Choose("7501", {{"7600", [](QWidget* w) { Click(w, "7605"); }},
                  {"7600", [](QWidget* w) { Click(w, "2"); },
                   [](QWidget* w) { return Child<QListView>(w, "7601")->model()->rowCount() == 3; }}});
  EXPECT_EQ(storedFiles(), defaults);
}

TEST_F(WindowTest, ArchiveLocationChosenInTheDirectoryDialog) {
  fs::create_directories(Host("SETS/OLD"));
  Choose("7515", {{"7900", [](QWidget* w) {
                     EXPECT_EQ(w->windowTitle(), "Select the Archive location");
                     auto* drives = Child<QListView>(w, "7903");
                     EXPECT_EQ(drives->model()->index(0, 0).data().toString(), " C:");
                     Type(w, "7901", "C:\\SETS\\OLD");
                     Click(w, "1");
                   }}});
  EXPECT_EQ(Field("7502"), "C:\\SETS\\OLD");
  char location[kSettingsPathSize] = {};
  ReadArchiveLocation(sizeof location, location);
  EXPECT_STREQ(location, "C:\\SETS\\OLD");
}

TEST_F(WindowTest, DirectoryDialogWalksTheEmulatedTree) {
  fs::create_directories(Host("SETS/OLD"));
  DirectoryRequest request{"", "C:\\SETS"};
  WindowScript script({{"7900", [](QWidget* w) {
                          auto* list = Child<QListView>(w, "7902");
                          QStringList names;
                          for (int row = 0; row < list->model()->rowCount(); ++row)
                            names << list->model()->index(row, 0).data().toString();
                          EXPECT_EQ(names, (QStringList{"..", "OLD"}));
                          EXPECT_EQ(w->windowTitle(), "Select Directory");
                          emit list->activated(list->model()->index(1, 0));
                          EXPECT_EQ(Child<QLineEdit>(w, "7901")->text(), "C:\\SETS\\OLD");
                          emit list->activated(list->model()->index(0, 0));
                          EXPECT_EQ(Child<QLineEdit>(w, "7901")->text(), "C:\\SETS");
                          Click(w, "2");
                        }}});
  EXPECT_EQ(RunDirectoryDialog(nullptr, request), kDialogCancel);
  EXPECT_EQ(request.fullFile, "C:\\SETS");
}

TEST_F(WindowTest, LogFileChosenAndDisabled) {
  std::ofstream(Host("WD.LOG")) << "";
  Choose("7520", {{"filedlg", [](QWidget* w) {
                     EXPECT_EQ(w->windowTitle(), "Log file name");
                     Type(w, "258", "C:\\WD.LOG");
                     Click(w, "1");
                   }}});
  EXPECT_EQ(Field("7510"), "C:\\WD.LOG");
  char log[kSettingsPathSize] = {};
  ReadLogFileSpec(sizeof log, log);
  EXPECT_STREQ(log, "C:\\WD.LOG");

  Menu("7526")->trigger();
  EXPECT_EQ(Field("7510"), "");
  EXPECT_EQ(ReadLogFileSpec(0, nullptr), 0u);
}

TEST_F(WindowTest, ResponseFilesCarryTheSettingsIntoTheSettingsProfile) {
  std::ofstream(Host("SET.RSP")) << "";
  Choose("7519", {{"filedlg", [](QWidget* w) {
                     Type(w, "258", "C:\\SET.RSP");
                     Click(w, "1");
                   }}});
  const std::string written = ReadHost(Host("SET.RSP"));
  EXPECT_NE(written.find("MaxRevisionLevels"), std::string::npos) << written;

  WriteMaxGenerations(3);
  Choose("7518", {{"filedlg", [](QWidget* w) {
                     Type(w, "258", "C:\\SET.RSP");
                     Click(w, "1");
                   }}});
  EXPECT_EQ(ReadMaxGenerations(), 9u);
}

TEST_F(WindowTest, RenameReplacesTheEntryKeepingItsValue) {
  Main().Refresh();  // the first fill enters the running workplace, the second lists it
  ASSERT_EQ(Rows("7523"), QStringList{"Desktop"});
  const std::optional<OnlineWorkplace> before = QueryOnlineWorkplace("Desktop");
  Choose("7530", {Press("252", "1")});  // nothing selected

  Select("7523", 0);
  Choose("7530", {{"8200", [](QWidget* w) {
                     EXPECT_EQ(Child<QLineEdit>(w, "8201")->text(), "Desktop");
                     Type(w, "8201", "Main");
                     Click(w, "1");
                   }}});
  EXPECT_EQ(Rows("7523"), QStringList{"Main"});
  ASSERT_TRUE(before);
  const std::optional<OnlineWorkplace> after = QueryOnlineWorkplace("Main");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->userProfile, before->userProfile);
  EXPECT_EQ(after->desktopDirectory, before->desktopDirectory);
  EXPECT_FALSE(QueryOnlineWorkplace("Desktop"));
}

TEST_F(WindowTest, SwitchIconSwitchesWithoutTurningConfigSysUpdatingOff) {
  const OnlineWorkplace other = CopyOfRunningWorkplace(prefix.DriveDir('C'), "ALT");
  ASSERT_TRUE(WriteOnlineWorkplace("Other", other));
  Main().Refresh();
  Select("7523", static_cast<int>(Rows("7523").indexOf("Other")));
  const HOBJECT desktop = os2::wps::FindObjectId("<WP_DESKTOP>");
  const size_t objectsBefore = os2::wps::ReadFolderContent(desktop).size();
  Choose("7528", {Press("253", "6")});
  EXPECT_EQ(os2::wps::ReadFolderContent(desktop).size(), objectsBefore + 1);
  // The icon starts the system's launcher of this program.
  EXPECT_NE(ReadHost(Host("OS2/WDDESK.EXE")).find("exec "), std::string::npos);

  // What the icon runs: a switch that leaves CONFIG.SYS and the setting alone.
  const std::string setup = SwitchIconSetup("C:\\OS2\\WDDESK.EXE", other);
  EXPECT_EQ(setup, "EXENAME=C:\\OS2\\WDDESK.EXE;PARAMETERS=/SWITCH /USR=C:\\OS2\\ALT.INI /SYS=C:\\OS2\\ALTSYS.INI "
                   "/NOPROMPT /KEEPCONFIG;ICONFILE=C:\\OS2\\DESKTOP.ICO;");
  const std::string configBefore = ReadHost(Host("CONFIG.SYS"));
  CloseSettingsProfile();
  const int code = os2::test::WaitForProcess(os2::test::SpawnProcess(
      {WDDESK_PROGRAM, "/SWITCH", "/USR=" + other.userProfile, "/SYS=" + other.systemProfile, "/NOPROMPT",
       "/KEEPCONFIG"}));
  OpenSettingsProfile(0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RunningPair(), std::make_pair(other.userProfile, other.systemProfile));
  EXPECT_EQ(ReadHost(Host("CONFIG.SYS")), configBefore);
  EXPECT_EQ(ReadUpdateConfigSys(), 1u);
}

TEST_F(WindowTest, SwitchIconNeedsASelection) {
  Choose("7528", {Press("252", "1")});
  EXPECT_FALSE(fs::exists(Host("OS2/WDDESK.EXE")));
}

TEST_F(WindowTest, DiscoverReportsItsSearch) {
  QString lines;
  Choose("7527", {Press("250", "6"), ProgressDone(&lines)});
  EXPECT_TRUE(lines.contains("Beginning workplace discovery")) << lines.toStdString();
  EXPECT_TRUE(lines.contains("Completed Workplace discovery")) << lines.toStdString();
}

TEST_F(WindowTest, DeleteRemovesTheSelectedArchiveSet) {
  BackUp();
  Select("7506", 0);
  Choose("7525", {Press("189", "6"), ProgressDone()});
  EXPECT_EQ(Rows("7506").size(), 0);
  EXPECT_FALSE(fs::exists(Host("ARCHIVE/R0000000.CTL")));
}

TEST_F(WindowTest, DeleteRemovesTheSelectedOnlineWorkplace) {
  const OnlineWorkplace other = CopyOfRunningWorkplace(prefix.DriveDir('C'), "ALT");
  ASSERT_TRUE(WriteOnlineWorkplace("Other", other));
  Main().Refresh();
  Select("7523", static_cast<int>(Rows("7523").indexOf("Other")));
  Choose("7524", {Press("226", "6"), ProgressDone()});
  EXPECT_FALSE(fs::exists(Host("OS2/ALT.INI")));
  EXPECT_FALSE(Rows("7523").contains("Other"));
  EXPECT_TRUE(fs::exists(Host("OS2/OS2.INI")));
}

TEST_F(WindowTest, UpdateConfigurationWritesTheRunningPairIntoConfigSys) {
  std::string config = ReadHost(Host("CONFIG.SYS"));
  const size_t at = config.find("SET USER_INI=C:\\OS2\\OS2.INI");
  ASSERT_NE(at, std::string::npos);
  config.replace(at, 28, "SET USER_INI=C:\\OS2\\OLD.INI");
  std::ofstream(Host("CONFIG.SYS"), std::ios::binary) << config;
  Choose("7521", {Press("199", "6"), ProgressDone()});
  EXPECT_NE(ReadHost(Host("CONFIG.SYS")).find("SET USER_INI=C:\\OS2\\OS2.INI"), std::string::npos);
}

TEST_F(WindowTest, EachHelpCommandShowsItsPart) {
  using os2::pm::HelpView;
  struct Case {
    const char* command;
    HelpView view;
    USHORT panel;
  } cases[] = {
      {"111", HelpView::Index, 0},     {"115", HelpView::Contents, 0}, {"7507", HelpView::Panel, 7500},
      {"113", HelpView::Panel, 113},   {"114", HelpView::UsingHelp, 0},
  };
  Main();
  ASSERT_NE(HelpInstance(), NULLHANDLE);
  SetActiveHelpWindow(&Main());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Menu(c.command)->trigger();
    const os2::pm::HelpWindowState state = os2::pm::QueryHelpWindow(HelpInstance());
    EXPECT_EQ(state.view, c.view);
    if (c.view == HelpView::Panel) EXPECT_EQ(state.panel, c.panel);
    if (QWidget* help = FindTopLevel("help")) SaveScreenshot(help, "help");
  }
  Choose("7514", {{"1100", [](QWidget* w) {
                     EXPECT_TRUE(Child<QLabel>(w, "1103")->pixmap().width() > 0);
                     // F1 in it shows its own panel.
                     EXPECT_TRUE(os2::pm::RequestHelp(w));
                     EXPECT_EQ(os2::pm::QueryHelpWindow(HelpInstance()).panel, 1100);
                     Click(w, "1");
                   }}});
}

TEST(WddeskHelpLibrary, HoldsEveryPanelOfTheHelpTable) {
  os2::pm::HelpLibrary library;
  os2::pm::HelpLibraryError error;
  ASSERT_TRUE(os2::pm::ParseHelpLibrary(ReadHost(WDDESK_HELP_FILE), library, error))
      << "line " << error.line << ": " << error.reason;
  for (const HelpTableEntry& window : WddeskHelpTable()) {
    EXPECT_NE(library.Find(static_cast<USHORT>(window.extendedPanel)), nullptr) << window.extendedPanel;
    for (const HelpSubtableEntry& item : window.subtable)
      EXPECT_NE(library.Find(static_cast<USHORT>(item.panel)), nullptr) << item.panel;
  }
  EXPECT_EQ(library.keysPanel, 113);
}

}  // namespace
}  // namespace wddesk::windows::test
