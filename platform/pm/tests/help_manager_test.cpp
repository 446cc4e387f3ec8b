// The help manager: help tables behind F1 and help buttons, the requests a
// program sends, and what the help window then shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pm/pmwin.h"
#include "pm/windows.h"
#include "test_prefix.h"

namespace fs = std::filesystem;
using os2::pm::HelpView;

namespace {

// Window 500 with controls 501-503; its subtable names 501 and 502.
const HELPSUBTABLE kMainSubtable[] = {HELPSUBITEMSIZE, 501, 110, 502, 120, 0};
// After the size come pairs of control id and panel id, and a 0 ends the list: control 701 has
// panel 120.
const HELPSUBTABLE kDialogSubtable[] = {HELPSUBITEMSIZE, 701, 120, 0};
// Each entry holds a window id, its subtable and its extended panel, where 0 means that the window
// has none. The empty entry ends the table.
const HELPTABLE kTable[] = {{500, kMainSubtable, 100}, {700, kDialogSubtable, 0}, {}};

// Gives each test main window 500, the sample library and a help instance associated with that
// window. Requests go in through F1, RequestHelp or Send; the outcome is read from Shown, from the
// help window's widgets, or from the notices the window's handler collects.
class HelpManagerTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(PM_TEST_LIBRARY_DIR) / "SAMPLE.HLP", prefix.DriveDir('C') / "SAMPLE.HLP");
    main_.setObjectName("500");
    // Object names serve as the ids the help table is searched for, so the field named "501" is
    // control 501.
    for (const char* id : {"501", "502", "503"}) {
      auto* field = new QLineEdit(&main_);
      field->setObjectName(id);
    }
    // The handler stands in for the program. It answers only the question for a keys panel, and
    // its 0 leaves the choice to the library's .keys panel.
    mainHandle_ = os2::pm::WinSetMessageHandler(&main_, [this](ULONG message, MPARAM mp1, MPARAM) -> MRESULT {
      notices_.push_back({message, LONGFROMMP(mp1)});
      return message == HM_QUERY_KEYS_HELP ? keysPanel_ : 0;
    });
    help_ = Create("C:\\SAMPLE.HLP", kTable);
    ASSERT_NE(help_, NULLHANDLE);
    ASSERT_TRUE(WinAssociateHelpInstance(help_, mainHandle_));
    main_.show();
  }
  // A test that destroys the instance itself must set help_ to NULLHANDLE or to a new instance, or
  // it would be destroyed a second time here.
  void TearDown() override {
    if (help_ != NULLHANDLE) WinDestroyHelpInstance(help_);
  }

  // When creation fails the handle is NULLHANDLE and the reason is in ulReturnCode, which rc
  // passes on.
  HWND Create(const char* library, PHELPTABLE table, ULONG* rc = nullptr, ULONG showId = 0) {
    HELPINIT init;
    init.phtHelpTable = table;
    init.pszHelpWindowTitle = "Sample Help";
    init.pszHelpLibraryName = library;
    init.fShowPanelId = showId;
    const HWND instance = WinCreateHelpInstance(1, &init);
    if (rc != nullptr) *rc = init.ulReturnCode;
    return instance;
  }

  QWidget* Control(const char* id) { return main_.findChild<QWidget*>(id); }
  os2::pm::HelpWindowState Shown() const { return os2::pm::QueryHelpWindow(help_); }
  // Finds only a visible window, so a hidden or destroyed help window both give null.
  QWidget* HelpWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == "help" && window->isVisible()) return window;
    return nullptr;
  }
  MRESULT Send(ULONG message, ULONG mp1 = 0) { return WinSendMsg(help_, message, MPFROMLONG(mp1), MPVOID); }

  QWidget main_;
  HWND mainHandle_ = NULLHANDLE;
  HWND help_ = NULLHANDLE;
  MRESULT keysPanel_ = 0;
  // Message and first parameter of each notice, in order of arrival. Tests clear it just before
  // the step they check.
  std::vector<std::pair<ULONG, ULONG>> notices_;
};

TEST_F(HelpManagerTest, F1ShowsTheControlsPanelElseTheWindowsExtendedPanel) {
  struct Case {
    const char* control;
    USHORT panel;
  };
  // 503 is a real control but is missing from the subtable, so it falls back to the extended panel
  // of window 500.
  const Case cases[] = {{"501", 110}, {"502", 120}, {"503", 100}};
  for (const Case& c : cases) {
    QTest::keyClick(Control(c.control), Qt::Key_F1);
    EXPECT_EQ(Shown().view, HelpView::Panel) << c.control;
    EXPECT_EQ(Shown().panel, c.panel) << c.control;
  }
  // An unnamed widget inside a control counts as that control.
  auto* inner = new QWidget(Control("501"));
  EXPECT_TRUE(os2::pm::RequestHelp(inner));
  EXPECT_EQ(Shown().panel, 110);
}

TEST_F(HelpManagerTest, OwnedDialogsUseTheirOwnEntryOrTheirOwners) {
  QDialog own(&main_);
  own.setObjectName("700");
  auto* listed = new QLineEdit(&own);
  listed->setObjectName("701");
  auto* unlisted = new QLineEdit(&own);
  unlisted->setObjectName("702");
  QDialog other(&main_);
  other.setObjectName("800");  // not in the table: its owner's entry answers
  auto* field = new QLineEdit(&other);
  field->setObjectName("501");

  EXPECT_TRUE(os2::pm::RequestHelp(listed));
  EXPECT_EQ(Shown().panel, 120);
  // Dialog 800 has no entry, so the search goes on to its owner, window 500, whose subtable lists
  // 501 with panel 110.
  EXPECT_TRUE(os2::pm::RequestHelp(field));
  EXPECT_EQ(Shown().panel, 110);
  // 700 has no extended panel: the program hears of it, nothing is shown.
  notices_.clear();
  // 702 is not in the subtable of 700, which gives the first notice with the control's id. The
  // extended panel is 0, which gives the second. Both reach the main window's handler, since the
  // dialog is not associated itself.
  EXPECT_FALSE(os2::pm::RequestHelp(unlisted));
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[0].first, HM_HELPSUBITEM_NOT_FOUND);
  EXPECT_EQ(notices_[0].second, 702u);
  EXPECT_EQ(notices_[1].first, HM_EXT_HELP_UNDEFINED);
}

TEST_F(HelpManagerTest, ADissociatedWindowIsToldNothingMore) {
  QWidget other;
  other.setObjectName("700");
  std::vector<ULONG> heard;
  const HWND otherHandle = os2::pm::WinSetMessageHandler(&other, [&](ULONG message, MPARAM, MPARAM) -> MRESULT {
    heard.push_back(message);
    return 0;
  });
  // Associated first, then the main window: the first one is told of errors.
  WinDestroyHelpInstance(help_);
  help_ = Create("C:\\SAMPLE.HLP", kTable);
  ASSERT_TRUE(WinAssociateHelpInstance(help_, otherHandle));
  ASSERT_TRUE(WinAssociateHelpInstance(help_, mainHandle_));
  EXPECT_EQ(Send(HM_KEYS_HELP), 0u);
  EXPECT_EQ(heard, (std::vector<ULONG>{HM_QUERY_KEYS_HELP}));
  // Associating a window with NULLHANDLE takes it off its instance.
  ASSERT_TRUE(WinAssociateHelpInstance(NULLHANDLE, otherHandle));
  EXPECT_EQ(WinQueryHelpInstance(otherHandle), NULLHANDLE);
  notices_.clear();
  EXPECT_EQ(Send(HM_KEYS_HELP), 0u);
  // The first window hears nothing new, and the same query now goes to the main window, the one
  // still associated.
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(notices_, (std::vector<std::pair<ULONG, ULONG>>{{HM_QUERY_KEYS_HELP, 0}}));
}

TEST_F(HelpManagerTest, AWindowOutsideTheTableTellsTheProgramOfTheError) {
  QWidget stray;
  stray.setObjectName("900");
  // Unlike dialog 800, this window has no owner whose entry could answer. The error goes to the
  // main window, which was associated first.
  ASSERT_TRUE(WinAssociateHelpInstance(help_, os2::pm::WinHandleOf(&stray)));
  notices_.clear();
  EXPECT_FALSE(os2::pm::RequestHelp(&stray));
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.back(), std::make_pair(HM_ERROR, HMERR_HELPITEM_NOT_FOUND));
}

TEST_F(HelpManagerTest, F1OnAMenuItemShowsTheItemsPanel) {
  QMenu menu(&main_);
  QAction* listed = menu.addAction("Listed");
  listed->setObjectName("502");
  QAction* other = menu.addAction("Other");
  other->setObjectName("599");
  // popup returns at once, where exec would wait for the menu to close, so the test can pick the
  // active item itself.
  menu.popup(main_.mapToGlobal(QPoint(0, 0)));
  menu.setActiveAction(listed);
  EXPECT_TRUE(os2::pm::RequestHelp(&menu));
  EXPECT_EQ(Shown().panel, 120);
  // 599 is in no subtable, so the request falls back through the menu's parent, window 500.
  menu.setActiveAction(other);
  EXPECT_TRUE(os2::pm::RequestHelp(&menu));
  EXPECT_EQ(Shown().panel, 100);  // the window's extended panel
  menu.close();
}

TEST_F(HelpManagerTest, HelpButtonAsksForTheFocusedControl) {
  auto* button = new QPushButton("Help", &main_);
  os2::pm::MakeHelpButton(button);
  Control("502")->setFocus();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(Shown().panel, 120);
  // If the button took the focus when clicked, the request would be about the button instead of
  // control 502.
  EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST_F(HelpManagerTest, RequestsShowTheirViews) {
  struct Case {
    ULONG message;
    ULONG mp1;
    MRESULT result;
    HelpView view;
    USHORT panel;
  };
  // The rows run in order on one help window, so a row can depend on the one before: the unknown
  // panel 999 leaves 130 from the keys row in place. Views other than Panel report panel 0.
  const Case cases[] = {
      {HM_HELP_CONTENTS, 0, 0, HelpView::Contents, 0},
      {HM_HELP_INDEX, 0, 0, HelpView::Index, 0},
      {HM_DISPLAY_HELP, 120, 0, HelpView::Panel, 120},
      {HM_DISPLAY_HELP, 0, 0, HelpView::UsingHelp, 0},
      {HM_EXT_HELP, 0, 0, HelpView::Panel, 100},
      {HM_KEYS_HELP, 0, 0, HelpView::Panel, 130},  // the library's .keys panel
      {HM_DISPLAY_HELP, 999, HMERR_PANEL_NOT_FOUND, HelpView::Panel, 130},  // stays as it was
      {HM_DISMISS_WINDOW, 0, 0, HelpView::Hidden, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.message, c.mp1), c.result) << std::hex << c.message;
    EXPECT_EQ(Shown().view, c.view) << std::hex << c.message;
    EXPECT_EQ(Shown().panel, c.panel) << std::hex << c.message;
  }
  keysPanel_ = 140;  // the program names its own keys panel
  EXPECT_EQ(Send(HM_KEYS_HELP), 0u);
  EXPECT_EQ(Shown().panel, 140);
  // From here a display request with 0 shows panel 110 in place of the UsingHelp view seen in the
  // table above.
  EXPECT_EQ(Send(HM_REPLACE_USING_HELP, 110), 0u);
  EXPECT_EQ(Send(HM_DISPLAY_HELP, 0), 0u);
  EXPECT_EQ(Shown().panel, 110);
  EXPECT_EQ(Shown().title, "Sample Help");
}

TEST_F(HelpManagerTest, ExtendedHelpFollowsTheActiveWindow) {
  QWidget other;
  other.setObjectName("700");  // in the table without an extended panel
  // HM_EXT_HELP uses the entry of the window set here. Entry 700 has extended panel 0, so the
  // request fails until window 500 is set again.
  EXPECT_EQ(Send(HM_SET_ACTIVE_WINDOW, os2::pm::WinHandleOf(&other)), 0u);
  EXPECT_EQ(Send(HM_EXT_HELP), HMERR_HELPITEM_NOT_FOUND);
  EXPECT_EQ(Send(HM_SET_ACTIVE_WINDOW, mainHandle_), 0u);
  EXPECT_EQ(Send(HM_EXT_HELP), 0u);
  EXPECT_EQ(Shown().panel, 100);
}

TEST_F(HelpManagerTest, HelpWindowListsContentsIndexAndFollowsLinks) {
  Send(HM_HELP_CONTENTS);
  QWidget* window = HelpWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "Sample Help");
  auto* contents = window->findChild<QTreeView*>("contents")->model();
  ASSERT_EQ(contents->rowCount(), 2);  // level 0 (Keys) is not listed
  EXPECT_EQ(contents->index(0, 0).data().toString().toStdString(), "Sample program");
  EXPECT_EQ(contents->rowCount(contents->index(0, 0)), 2);
  EXPECT_EQ(contents->index(1, 0).data().toString().toStdString(), "Error panel");

  auto* index = window->findChild<QListView*>("index")->model();
  std::vector<std::string> terms;
  for (int row = 0; row < index->rowCount(); ++row) terms.push_back(index->index(row, 0).data().toString().toStdString());
  // A term that several panels share gets the panel's title added, as with the two "Options"
  // entries; a term of one panel stands alone. Keys is listed here although the contents leave it
  // out.
  EXPECT_EQ(terms, (std::vector<std::string>{"Keys", "List", "Options - Settings", "Options - Error panel",
                                             "Sample program", "Settings"}));
  // Choosing an entry opens its panel.
  auto* indexView = window->findChild<QListView*>("index");
  // Row 1 is "List", which belongs to panel 120.
  emit indexView->activated(index->index(1, 0));
  EXPECT_EQ(Shown().panel, 120);

  Send(HM_DISPLAY_HELP, 100);
  auto* panel = window->findChild<QTextBrowser*>("panel");
  EXPECT_EQ(panel->property("panel").toUInt(), 100u);
  EXPECT_TRUE(panel->toHtml().contains("the settings"));
  // A link's address is just the target's panel id.
  emit panel->anchorClicked(QUrl("110"));
  EXPECT_EQ(Shown().panel, 110);
  EXPECT_TRUE(panel->toPlainText().contains("A literal [bracket] stays"));
}

TEST_F(HelpManagerTest, HelpButtonsOfBoxesAndFileDialogs) {
  // A box's Help button shows the panel of the box's id and leaves it open;
  // the help window takes input over the modal box.
  bool stillOpen = false;
  std::string onTop;
  // WinMessageBox does not return while the box is up, so the clicks are queued first and run from
  // the box's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    QTest::mouseClick(box->findChild<QPushButton*>("8"), Qt::LeftButton);
    stillOpen = box->isVisible();
    // Must be read before the box closes, while both windows are up.
    onTop = QApplication::activeModalWidget()->objectName().toStdString();
    box->close();
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, mainHandle_, "x", "", 110, MB_OK | MB_HELP), MBID_OK);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(onTop, "help");
  EXPECT_EQ(Shown().panel, 110);
  // Dismissing sets the shown panel back to 0, so the 100 below can only come from the file
  // dialog.
  Send(HM_DISMISS_WINDOW);

  // The file dialog's, without a dialog procedure: help for the dialog
  // through its owner's entry.
  FILEDLG request;
  request.fl = FDS_OPEN_DIALOG | FDS_HELPBUTTON;
  std::strcpy(request.szFullFile, "C:\\*.*");
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    QTest::mouseClick(dialog->findChild<QPushButton*>("267"), Qt::LeftButton);
    dialog->close();
  });
  WinFileDlg(HWND_DESKTOP, mainHandle_, &request);
  EXPECT_EQ(Shown().panel, 100);
}

TEST_F(HelpManagerTest, AnotherLibraryForTheSameTable) {
  prefix.WriteHostFile("drives/C/OTHER.HLP", ".panel 100 1 Other main\n");
  EXPECT_EQ(Send(HM_DISPLAY_HELP, 110), 0u);
  EXPECT_EQ(WinSendMsg(help_, HM_SET_HELP_LIBRARY_NAME, MPFROMP("C:\\NONE.HLP"), MPVOID), HMERR_OPEN_LIB_FILE);
  EXPECT_EQ(WinSendMsg(help_, HM_SET_HELP_LIBRARY_NAME, MPFROMP("C:\\OTHER.HLP"), MPVOID), 0u);
  // The first library had panel 110, so its absence shows that the new one is in use. The help
  // table stays: 503 still leads to panel 100, which the new library also holds.
  EXPECT_EQ(Send(HM_DISPLAY_HELP, 110), HMERR_PANEL_NOT_FOUND);
  QTest::keyClick(Control("503"), Qt::Key_F1);
  EXPECT_EQ(Shown().panel, 100);
}

TEST_F(HelpManagerTest, PanelIdsShownWhenAsked) {
  WinDestroyHelpInstance(help_);
  // The flag is given at creation, so the instance from SetUp cannot be used. The new one needs no
  // associated window, because the request goes straight to it.
  help_ = Create("C:\\SAMPLE.HLP", kTable, nullptr, CMIC_SHOW_PANEL_ID);
  ASSERT_NE(help_, NULLHANDLE);
  Send(HM_DISPLAY_HELP, 110);
  auto* tabs = HelpWindow()->findChild<QTabWidget*>("views");
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "110 - Settings");
}

TEST_F(HelpManagerTest, CreationFailuresAndTheEndOfAnInstance) {
  ULONG rc = 0;
  EXPECT_EQ(Create("C:\\MISSING.HLP", kTable, &rc), NULLHANDLE);
  EXPECT_EQ(rc, HMERR_OPEN_LIB_FILE);
  // A subtable has to begin with HELPSUBITEMSIZE; the 1 here makes creation fail.
  const HELPSUBTABLE badSize[] = {1, 501, 0};
  const HELPTABLE badTable[] = {{500, badSize, 100}, {}};
  EXPECT_EQ(Create("C:\\SAMPLE.HLP", badTable, &rc), NULLHANDLE);
  EXPECT_EQ(rc, HMERR_INVALID_HELPSUBITEM_SIZE);

  QDialog owned(&main_);
  EXPECT_EQ(WinQueryHelpInstance(os2::pm::WinHandleOf(&owned)), help_);  // through its owner
  Send(HM_DISPLAY_HELP, 100);
  ASSERT_NE(HelpWindow(), nullptr);
  // Destroying the instance takes down its window and its associations, and the handle is dead
  // afterwards: a second destroy gives false and RequestHelp finds no help.
  EXPECT_TRUE(WinDestroyHelpInstance(help_));
  EXPECT_EQ(HelpWindow(), nullptr);
  EXPECT_EQ(WinQueryHelpInstance(mainHandle_), NULLHANDLE);
  EXPECT_FALSE(WinDestroyHelpInstance(help_));
  EXPECT_FALSE(os2::pm::RequestHelp(Control("501")));
  // Keeps TearDown from destroying the instance again.
  help_ = NULLHANDLE;
}

}  // namespace
