// The editor's windows driven as a user drives them, offscreen, on a booted
// test system: by object names, the results checked in the list, on the
// drives, in the printer file and in the profiles.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "dos/dos.h"
#include "dos/provision.h"
#include "editor_window.h"
#include "pm/recording.h"
#include "pm/windows.h"
#include "prf/prf.h"
#include "test_prefix.h"
#include "window_tests.h"

namespace wdobjed::windows {
namespace {

namespace fs = std::filesystem;

using os2::test::TopLevel;
using os2::test::WhenShown;

template <typename T>
T* Child(QWidget* window, const QString& name) {
  return window ? window->findChild<T*>(name) : nullptr;
}

void Click(QWidget* window, const QString& button) {
  auto* target = Child<QAbstractButton>(window, button);
  ASSERT_NE(target, nullptr) << button.toStdString();
  target->click();
}

void SaveScreenshot(QWidget* window, const QString& name) {
  fs::create_directories(WDOBJED_SCREENSHOTS);
  window->grab().save(QString::fromStdString((fs::path(WDOBJED_SCREENSHOTS) / (name.toStdString() + ".png")).string()));
}

class EditorWindowTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    ASSERT_EQ(DosSetCurrentDir("C:\\"), 0u);
    os2::pm::ClearRecordedBoxes();
    window = std::make_unique<EditorWindow>(session);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    os2::pm::SetBoxAnswerer(nullptr);
    window.reset();
  }

  void OpenSample(const char* name) {
    fs::copy_file(fs::path(WDOBJED_SAMPLES) / name, prefix.DriveDir('C') / name);
    ASSERT_TRUE(window->OpenAtStart(std::string("C:\\") + name));
  }
  QString Text(int id) const {
    if (auto* field = Child<QLineEdit>(window.get(), QString::number(id))) return field->text();
    if (auto* box = Child<QComboBox>(window.get(), QString::number(id))) return box->currentText();
    if (auto* label = Child<QLabel>(window.get(), QString::number(id))) return label->text();
    return QStringLiteral("<none>");
  }
  void Press(int id) { Click(window.get(), QString::number(id)); }

  RunSession session;
  std::unique_ptr<EditorWindow> window;
};

TEST_F(EditorWindowTest, PagingEditingAndTheStyleCycle) {
  OpenSample("FOLDER.OMF");
  EXPECT_EQ(window->windowTitle(), "Object Editor - C:\\FOLDER.OMF");
  EXPECT_EQ(Text(257), "Sample Tools");
  EXPECT_EQ(Text(261), "WPFolder");
  EXPECT_EQ(Text(287), "Page 1 of 3 ");
  EXPECT_FALSE(Child<QAbstractButton>(window.get(), "306")->isEnabled());
  Press(307);
  EXPECT_EQ(Text(257), "Command Window");
  EXPECT_EQ(Child<QPlainTextEdit>(window.get(), "259")->toPlainText(), "EXENAME=*;\nPROGTYPE=WINDOWABLEVIO;\n");

  auto* title = Child<QLineEdit>(window.get(), "257");
  title->selectAll();
  QTest::keyClicks(title, "Shell");
  auto* noCopy = Child<QCheckBox>(window.get(), "263");
  EXPECT_EQ(noCopy->checkState(), Qt::Checked);  // NOCOPY=YES
  auto* noDrop = Child<QCheckBox>(window.get(), "271");
  std::vector<Qt::CheckState> cycle;
  for (int i = 0; i < 3; ++i) {
    noDrop->click();
    cycle.push_back(noDrop->checkState());
  }
  EXPECT_EQ(cycle, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked}));
  noDrop->click();
  SaveScreenshot(window.get(), "ObjectEditor");

  // Away and back: the page was stored into the entry.
  Press(309);
  EXPECT_EQ(Text(287), "Page 3 of 3 ");
  Press(308);
  Press(307);
  EXPECT_EQ(Text(257), "Shell");
  EXPECT_TRUE(window->Editor().Changed());
  EXPECT_EQ(window->Editor().List().records[1].record.styles[9], Style::Yes);
}

TEST_F(EditorWindowTest, WhatThePageKeepsAcrossCommands) {
  // A delete record, then New: the new entry keeps the D button.
  Click(window.get(), "315");
  Child<QComboBox>(window.get(), "260")->setEditText("<OLD>");
  EXPECT_FALSE(Child<QWidget>(window.get(), "259")->isVisibleTo(window.get()));
  Press(300);
  EXPECT_EQ(Text(287), "Page 2 of 2 ");
  Press(306);
  Press(307);
  ObjectRecord removal;
  removal.action = 'D';
  removal.location = "<OLD>";
  EXPECT_EQ(window->Editor().List().records[0].record, removal);
  EXPECT_EQ(window->Editor().List().records[1].record.action, 'D');

  // A class the shell does not know is kept; setup text survives a save
  // and paging away and back.
  Click(window.get(), "312");
  Child<QComboBox>(window.get(), "261")->setEditText("WPNoSuchClass");
  Child<QPlainTextEdit>(window.get(), "259")->setPlainText("A=1;\nB=2;");
  prefix.WriteHostFile("drives/C/KEEP.OMF", "");
  ASSERT_EQ(window->Editor().SaveAs("C:\\KEEP.OMF", FileType::ObjectMakeFile), 0u);
  window->Command(1003);
  Press(306);
  Press(307);
  EXPECT_EQ(Text(261), "WPNoSuchClass");
  EXPECT_EQ(Child<QPlainTextEdit>(window.get(), "259")->toPlainText(), "A=1;\nB=2;");
  EXPECT_NE(prefix.ReadHostFile("drives/C/KEEP.OMF").find("class    \"WPNoSuchClass\"\r\n"), std::string::npos);
  EXPECT_NE(prefix.ReadHostFile("drives/C/KEEP.OMF").find("setup    \"B=2;\"\r\n"), std::string::npos);
}

TEST_F(EditorWindowTest, CutPasteUndoAndTheListSelector) {
  OpenSample("FOLDER.OMF");
  Press(307);
  Press(302);  // cut "Command Window": the first one shows
  EXPECT_EQ(Text(257), "Sample Tools");
  EXPECT_EQ(Text(287), "Page 1 of 2 ");
  EXPECT_TRUE(Child<QAbstractButton>(window.get(), "304")->isEnabled());
  Press(304);  // paste over the first
  EXPECT_EQ(Text(257), "Command Window");
  Press(305);  // undo
  EXPECT_EQ(Text(257), "Sample Tools");

  Press(310);
  QWidget* selector = TopLevel("List Selector");
  ASSERT_NE(selector, nullptr);
  auto* tree = Child<QTreeWidget>(selector, "10004");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Update Sample Tools (WPFolder) ID=<WDS_TOOLS>");
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Replace Text Editor (WPProgram) ID=<WDS_EDITOR>");
  SaveScreenshot(selector, "ListSelector");
  emit tree->itemActivated(tree->topLevelItem(1), 0);
  EXPECT_EQ(Text(257), "Text Editor");
  Press(300);  // a structural command closes the selector
  QTest::qWait(50);
  EXPECT_EQ(TopLevel("List Selector"), nullptr);
  EXPECT_EQ(Text(287), "Page 3 of 3 ");
}

TEST_F(EditorWindowTest, RunsAskForTheHomeLocation) {
  OpenSample("HOME.OMF");
  // Cancel: nothing runs, no Action Log.
  WhenShown("10003", [](QWidget* dialog) { Click(dialog, "2"); });
  window->Command(1005);
  EXPECT_EQ(window->ActionLog(), nullptr);

  // Ignore: the <HOME> records are skipped.
  WhenShown("10003", [](QWidget* dialog) { Click(dialog, "5"); });
  window->Command(1005);
  ASSERT_NE(window->ActionLog(), nullptr);
  EXPECT_EQ(window->ActionLog()->Items(),
            (std::vector<std::string>{"Processing Object File C:\\HOME.OMF",
                                      "Object skipped because 'HOME' location not specified",
                                      "Object skipped because 'HOME' location not specified",
                                      "Object Make File processing is complete"}));

  // OK with a folder: the objects go there, below the earlier lines.
  fs::create_directories(prefix.DriveDir('C') / "WORK");
  WhenShown("10003", [](QWidget* dialog) {
    Child<QLineEdit>(dialog, "258")->setText("C:\\WORK");
    Click(dialog, "1");
  });
  window->Command(1005);
  EXPECT_EQ(window->ActionLog()->Items().size(), 8u);
  EXPECT_TRUE(fs::is_directory(prefix.DriveDir('C') / "WORK" / "Project Files"));
  SaveScreenshot(window->ActionLog(), "ActionLog");

  // Save... appends the lines, each ended by CR; Print sends them to PRN.
  prefix.WriteHostFile("drives/C/RUN.TXT", "old\r");
  WhenShown("10002", [](QWidget* dialog) {
    Child<QLineEdit>(dialog, "258")->setText("C:\\RUN.TXT");
    Click(dialog, "1");
  });
  Click(window->ActionLog(), "10");
  const std::string saved = prefix.ReadHostFile("drives/C/RUN.TXT");
  EXPECT_EQ(saved.rfind("old\rProcessing Object File C:\\HOME.OMF\r", 0), 0u) << saved;
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\r'), 9);
  Click(window->ActionLog(), "11");
  const std::string printed = prefix.ReadHostFile("printer/LPT1.PRN");
  EXPECT_EQ(printed.rfind("Processing Object File C:\\HOME.OMF\n\r", 0), 0u) << printed;

  // Cancel hides the window; the next run starts an empty one.
  Click(window->ActionLog(), "2");
  EXPECT_FALSE(window->ActionLog()->isVisible());
}

TEST_F(EditorWindowTest, SaveAsAsksBeforeOverwritingAndCloseAsksToSave) {
  prefix.WriteHostFile("drives/C/TAKEN.OMF", "something longer than what the editor will write here, and more");
  Child<QComboBox>(window.get(), "261")->setEditText("WPFolder");
  auto* title = Child<QLineEdit>(window.get(), "257");
  QTest::keyClicks(title, "Saved");
  std::vector<ULONG> answers = {MBID_NO, MBID_YES};
  os2::pm::SetBoxAnswerer([&](const os2::pm::BoxRecord& box) -> std::optional<ULONG> {
    if (answers.empty()) return MBID_CANCEL;
    const ULONG answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  // Twice the file dialog: No to the overwrite question shows it again.
  for (int i = 0; i < 2; ++i)
    WhenShown("filedlg", [](QWidget* dialog) {
      Child<QLineEdit>(dialog, "258")->setText("C:\\TAKEN.OMF");
      Click(dialog, "1");
    });
  window->Command(1008);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/TAKEN.OMF"),
            std::string("class    \"WPFolder\"\r\ntitle    \"Saved\"\r\naction   U\r\n\r\n") + '\0');
  EXPECT_EQ(window->windowTitle(), "Object Editor - C:\\TAKEN.OMF");
  EXPECT_FALSE(window->Editor().Changed());

  // A change, then Close: Cancel keeps the window, No closes it and keeps
  // its place in the user profile.
  QTest::keyClicks(title, " again");
  answers = {MBID_CANCEL};
  window->close();
  EXPECT_TRUE(window->isVisible());
  answers = {MBID_NO};
  window->close();
  EXPECT_FALSE(window->isVisible());
  ULONG size = 0;
  EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Kessaly", "ObjectEditor", &size));
  EXPECT_EQ(size, 36u);
  std::vector<std::string> questions;
  for (const os2::pm::BoxRecord& box : os2::pm::RecordedBoxes()) questions.push_back(box.text);
  EXPECT_EQ(questions, (std::vector<std::string>{"The file exists.  Do you want to overwrite it?",
                                                 "The file exists.  Do you want to overwrite it?",
                                                 "The file has changed.  Do you want to save it?",
                                                 "The file has changed.  Do you want to save it?"}));
}

TEST_F(EditorWindowTest, FileDialogsShowTheirOwnHelpAndAMissingFileIsReported) {
  USHORT shown = 0;
  WhenShown("filedlg", [&](QWidget* dialog) {
    Click(dialog, "267");
    shown = os2::pm::QueryHelpWindow(window->HelpInstance()).panel;
    Child<QLineEdit>(dialog, "258")->setText("C:\\NOT THERE.OMF");
    Click(dialog, "1");
  });
  os2::pm::SetBoxAnswerer([](const os2::pm::BoxRecord&) -> std::optional<ULONG> { return MBID_OK; });
  window->Command(1011);
  EXPECT_EQ(shown, 10104);
  ASSERT_FALSE(os2::pm::RecordedBoxes().empty());
  EXPECT_EQ(os2::pm::RecordedBoxes().back().text, "Cannot open input file.");
  EXPECT_EQ(window->windowTitle(), "Object Editor - Untitled");
}

TEST_F(EditorWindowTest, MenuItemsAreEnabledWhenTheMenuOpens) {
  auto* paste = window->findChild<QAction*>("1053");
  auto* run = window->findChild<QAction*>("1005");
  auto* edit = qobject_cast<QMenu*>(paste ? paste->parent() : nullptr);
  ASSERT_NE(edit, nullptr);
  emit edit->aboutToShow();
  EXPECT_FALSE(paste->isEnabled());
  EXPECT_TRUE(run->isEnabled());
  window->findChild<QAction*>("1052")->trigger();  // Copy
  emit edit->aboutToShow();
  EXPECT_TRUE(paste->isEnabled());
  EXPECT_TRUE(Child<QAbstractButton>(window.get(), "304")->isEnabled());
  for (const char* help : {"9400", "9200", "9300", "9100"}) EXPECT_TRUE(window->findChild<QAction*>(help)->isEnabled());
}

// Product information is the suite's dialog, not a message box, with the
// editor's product and version texts.
TEST_F(EditorWindowTest, ProductInformationShowsTheEditorAndItsVersion) {
  QStringList lines;
  WhenShown("1100", [&](QWidget* dialog) {
    SaveScreenshot(dialog, "ObjectEditor-1100");
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->pixmap().isNull()) lines << label->text();
    Click(dialog, "1");
  });
  window->findChild<QAction*>("9600")->trigger();
  EXPECT_EQ(lines, (QStringList{"Object Editor", "", "Version 1.20 Jun 12 1996"}));
  EXPECT_EQ(TopLevel("1100"), nullptr);
  EXPECT_TRUE(os2::pm::RecordedBoxes().empty());
}

TEST_F(EditorWindowTest, EveryHelpPanelOfTheEditorIsInItsLibrary) {
  ASSERT_NE(window->HelpInstance(), NULLHANDLE);
  for (USHORT panel : {10501, 10201, 10122, 10104, 10106, 10400, 10300, 1001}) {
    EXPECT_EQ(WinSendMsg(window->HelpInstance(), HM_DISPLAY_HELP, MPFROMLONG(panel), MPFROMSHORT(HM_RESOURCEID)),
              0u)
        << panel;
    EXPECT_EQ(os2::pm::QueryHelpWindow(window->HelpInstance()).panel, panel);
  }
}

}  // namespace
}  // namespace wdobjed::windows
