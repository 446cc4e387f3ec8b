// WinFileDlg over the emulated drives: what it lists on HPFS and FAT, its
// wildcards, a drive that is not ready, and what it answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "pm/file_listing.h"
#include "pm/pmwin.h"
#include "pm/windows.h"
#include "test_prefix.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

QDialog* OpenFileDialog() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == os2::pm::kFileDialogName && window->isVisible()) return static_cast<QDialog*>(window);
  return nullptr;
}

Names Rows(QDialog& dialog, ULONG id) {
  Names rows;
  auto* list = dialog.findChild<QListView*>(QString::number(id));
  for (int row = 0; list && row < list->model()->rowCount(); ++row)
    rows.push_back(list->model()->index(row, 0).data().toString().toStdString());
  return rows;
}

std::string Message(QDialog& dialog) { return dialog.findChild<QLabel*>("message")->text().toStdString(); }

void TypeAndOk(QDialog& dialog, const QString& text) {
  auto* name = dialog.findChild<QLineEdit*>("258");
  name->setText(text);
  QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
}

// Runs the dialog with `start` as szFullFile; `steps` act on it while it is
// up, each on its own turn of the dialog's loop; the last should end it.
FILEDLG RunDialog(const char* start, std::vector<std::function<void(QDialog&)>> steps, ULONG flags = FDS_OPEN_DIALOG) {
  FILEDLG request;
  request.fl = flags;
  std::strcpy(request.szFullFile, start);
  auto remaining = std::make_shared<std::vector<std::function<void(QDialog&)>>>(std::move(steps));
  auto next = std::make_shared<std::function<void()>>();
  *next = [remaining, next] {
    QDialog* dialog = OpenFileDialog();
    if (dialog == nullptr) return;  // ended
    if (remaining->empty()) {
      ADD_FAILURE() << "the dialog is still open";
      dialog->reject();
      return;
    }
    auto step = remaining->front();
    remaining->erase(remaining->begin());
    step(*dialog);
    if (dialog->isVisible()) QTimer::singleShot(0, *next);
  };
  QTimer::singleShot(0, *next);
  EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &request), NULLHANDLE);
  *next = nullptr;
  return request;
}

class FileDialogTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    for (const char* name : {"Notes.txt", "README", "app.log", "other.LOG", "bad:name", "x.rsp"})
      prefix.WriteHostFile(fs::path("drives/C/WORK") / name, "text");
    fs::create_directories(prefix.DriveDir('C') / "WORK" / "Sub Dir");
    fs::create_directories(prefix.DriveDir('C') / "WORK" / "bad|dir");
  }
};

TEST_F(FileDialogTest, ListsWhatTheLayerSeesAndFiltersWithOs2Wildcards) {
  struct Case {
    const char* start;
    Names files;
  };
  const Case cases[] = {
      {"C:\\WORK\\*.*", {"app.log", "Notes.txt", "other.LOG", "README", "x.rsp"}},
      {"C:\\WORK\\*.LOG", {"app.log", "other.LOG"}},
      {"C:\\WORK\\?????.txt", {"Notes.txt"}},
      {"C:\\WORK\\README", {"app.log", "Notes.txt", "other.LOG", "README", "x.rsp"}},
  };
  for (const Case& c : cases) {
    Names files, directories;
    RunDialog(c.start, {[&](QDialog& dialog) {
                files = Rows(dialog, DID_FILES_LB);
                directories = Rows(dialog, DID_DIRECTORY_LB);
                dialog.reject();
              }});
    EXPECT_EQ(files, c.files) << c.start;
    EXPECT_EQ(directories, (Names{"..", "Sub Dir"})) << c.start;
  }
}

TEST_F(FileDialogTest, AnswersTheFullPathOfTheChosenFile) {
  struct Case {
    const char* typed;
    const char* chosen;
  };
  const Case cases[] = {
      {"notes.TXT", "C:\\WORK\\Notes.txt"},  // the case the file has
      {"new.log", "C:\\WORK\\new.log"},      // a file still to be made
      {"Sub Dir\\in.txt", "C:\\WORK\\Sub Dir\\in.txt"},
      {"C:\\top.log", "C:\\top.log"},
  };
  for (const Case& c : cases) {
    const FILEDLG result = RunDialog("C:\\WORK\\*.LOG", {[&](QDialog& dialog) { TypeAndOk(dialog, c.typed); }});
    EXPECT_EQ(result.lReturn, static_cast<LONG>(DID_OK)) << c.typed;
    EXPECT_STREQ(result.szFullFile, c.chosen);
    EXPECT_EQ(result.ulFQFCount, 1u);
  }
}

TEST_F(FileDialogTest, AStartOnADriveThatDoesNotExistOpensTheCurrentDirectory) {
  ASSERT_EQ(DosSetCurrentDir("C:\\WORK"), NO_ERROR);
  std::string name, directory;
  RunDialog("Q:\\LOGS\\RUN.LOG", {[&](QDialog& dialog) {
                                     name = dialog.findChild<QLineEdit*>("258")->text().toStdString();
                                     directory = dialog.findChild<QLabel*>("263")->text().toStdString();
                                     dialog.reject();
                                   }});
  EXPECT_EQ(name, "RUN.LOG");
  EXPECT_EQ(directory, "Directory: C:\\WORK");
}

TEST_F(FileDialogTest, CancelLeavesTheStartingFile) {
  const FILEDLG result = RunDialog("C:\\WORK\\*.LOG", {[](QDialog& dialog) {
                                      QTest::mouseClick(dialog.findChild<QPushButton*>("2"), Qt::LeftButton);
                                    }});
  EXPECT_EQ(result.lReturn, static_cast<LONG>(DID_CANCEL));
  EXPECT_STREQ(result.szFullFile, "C:\\WORK\\*.LOG");
}

TEST_F(FileDialogTest, TypedPatternFiltersAndTypedDirectoryOpensWithoutEnding) {
  Names afterPattern, afterDirectory;
  Names elsewhere;
  const FILEDLG result = RunDialog(
      "C:\\", {[](QDialog& dialog) { TypeAndOk(dialog, "WORK\\*.LOG"); },
                     [&](QDialog& dialog) {
                       elsewhere = Rows(dialog, DID_FILES_LB);
                       TypeAndOk(dialog, "*.rsp");
                     },
                     [&](QDialog& dialog) {
                       afterPattern = Rows(dialog, DID_FILES_LB);
                       TypeAndOk(dialog, "Sub Dir");
                     },
                     [&](QDialog& dialog) {
                       afterDirectory = Rows(dialog, DID_DIRECTORY_LB);
                       // Double-clicking ".." goes back up.
                       auto* list = dialog.findChild<QListView*>("264");
                       emit list->activated(list->model()->index(0, 0));
                     },
                     [](QDialog& dialog) {
                       auto* list = dialog.findChild<QListView*>("266");
                       emit list->activated(list->model()->index(0, 0));
                     }});
  EXPECT_EQ(elsewhere, (Names{"app.log", "other.LOG"}));
  EXPECT_EQ(afterPattern, (Names{"x.rsp"}));
  EXPECT_EQ(afterDirectory, (Names{".."}));
  EXPECT_EQ(result.lReturn, static_cast<LONG>(DID_OK));
  EXPECT_STREQ(result.szFullFile, "C:\\WORK\\x.rsp");
}

TEST_F(FileDialogTest, FatDriveShowsUpperCaseNamesAndRefusesLongOnes) {
  prefix.AddDrive('D', os2::dos::FileSystemType::FAT);
  prefix.WriteHostFile("drives/D/DATA/BACKUP.LOG", "x");
  prefix.WriteHostFile("drives/D/DATA/Long name.log", "x");  // no 8.3 name: not there for FAT
  Names files;
  std::string refused;
  const FILEDLG result = RunDialog("D:\\DATA\\*.*", {[&](QDialog& dialog) {
                                                       files = Rows(dialog, DID_FILES_LB);
                                                       TypeAndOk(dialog, "longer name.log");
                                                     },
                                                     [&](QDialog& dialog) {
                                                       refused = Message(dialog);
                                                       TypeAndOk(dialog, "new.log");
                                                     }},
                                   FDS_SAVEAS_DIALOG);
  EXPECT_EQ(files, (Names{"BACKUP.LOG"}));
  EXPECT_NE(refused.find("not a valid file name"), std::string::npos) << refused;
  EXPECT_EQ(result.lReturn, static_cast<LONG>(DID_OK));
  EXPECT_STREQ(result.szFullFile, "D:\\DATA\\NEW.LOG");
}

TEST_F(FileDialogTest, DriveThatIsNotReadySaysSoAndListsNothing) {
  prefix.AddDrive('E');
  prefix.WriteHostFile("drives/E/FILE.TXT", "x");
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['E'].notReady = true; });
  Names drives, files;
  std::string message;
  RunDialog("C:\\WORK\\*.*", {[&](QDialog& dialog) {
                                auto* combo = dialog.findChild<QComboBox*>("260");
                                for (int i = 0; i < combo->count(); ++i) drives.push_back(combo->itemText(i).toStdString());
                                const int e = combo->findText("E:");
                                combo->setCurrentIndex(e);
                                emit combo->activated(e);
                                files = Rows(dialog, DID_FILES_LB);
                                message = Message(dialog);
                                dialog.reject();
                              }});
  EXPECT_EQ(drives, (Names{"C:", "E:"}));
  EXPECT_TRUE(files.empty());
  EXPECT_NE(message.find("Drive E: is not ready"), std::string::npos) << message;
  // Starting on it says the same.
  message.clear();
  RunDialog("E:\\FILE.TXT", {[&](QDialog& dialog) {
                               message = Message(dialog);
                               dialog.reject();
                             }});
  EXPECT_NE(message.find("Drive E: is not ready"), std::string::npos) << message;
}

TEST_F(FileDialogTest, SaveAsOffersItsFileListOnlyWhenAsked) {
  struct Case {
    ULONG flags;
    bool listEnabled;
  };
  const Case cases[] = {{FDS_OPEN_DIALOG, true},
                        {FDS_SAVEAS_DIALOG, false},
                        {FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB, true}};
  for (const Case& c : cases) {
    bool enabled = !c.listEnabled;
    RunDialog("C:\\WORK\\*.*", {[&](QDialog& dialog) {
                                    enabled = dialog.findChild<QListView*>("266")->isEnabled();
                                    dialog.reject();
                                  }},
              c.flags);
    EXPECT_EQ(enabled, c.listEnabled) << std::hex << c.flags;
  }
}

MRESULT HelpSwallower(HWND, ULONG message, MPARAM, MPARAM) {
  static int helps = 0;
  if (message == WM_HELP) ++helps;
  return static_cast<MRESULT>(helps);
}

TEST_F(FileDialogTest, TitleOkTextHelpButtonAndDialogProcedure) {
  FILEDLG request;
  request.fl = FDS_SAVEAS_DIALOG | FDS_CENTER | FDS_HELPBUTTON;
  request.pszTitle = "Log file name";
  request.pszOKButton = "~Write File";
  request.pfnDlgProc = HelpSwallower;
  std::strcpy(request.szFullFile, "*.LOG");
  QString title, okText;
  bool hasHelp = false;
  QTimer::singleShot(0, [&] {
    QDialog* dialog = OpenFileDialog();
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    okText = dialog->findChild<QPushButton*>("1")->text();
    auto* help = dialog->findChild<QPushButton*>("267");
    hasHelp = help != nullptr;
    if (help) QTest::mouseClick(help, Qt::LeftButton);
    dialog->reject();
  });
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &request);
  EXPECT_EQ(title.toStdString(), "Log file name");
  EXPECT_EQ(okText.toStdString(), "&Write File");
  EXPECT_TRUE(hasHelp);
  EXPECT_EQ(HelpSwallower(0, WM_NULL, nullptr, nullptr), 1u);  // the Help button reached it once
}

// Each label shows its mnemonic underlined, not as a literal "&", and Alt
// with it takes the focus to the label's control.
TEST_F(FileDialogTest, LabelMnemonicsTakeTheFocusToTheirControls) {
  struct Case {
    ULONG label;
    const char* text;
    Qt::Key key;
    ULONG control;
  };
  const Case cases[] = {{DID_DRIVE_TXT, "&Drive:", Qt::Key_D, DID_DRIVE_CB},
                        {DID_FILES_TXT, "&File:", Qt::Key_F, DID_FILES_LB},
                        {DID_FILENAME_TXT, "File &name:", Qt::Key_N, DID_FILENAME_ED}};
  RunDialog("C:\\WORK\\*.*", {[&](QDialog& dialog) {
              dialog.activateWindow();
              ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
              for (const Case& c : cases) {
                auto* label = dialog.findChild<QLabel*>(QString::number(c.label));
                ASSERT_NE(label, nullptr) << c.text;
                EXPECT_EQ(label->text().toStdString(), c.text);
                QTest::keyClick(&dialog, c.key, Qt::AltModifier);
                ASSERT_NE(QApplication::focusWidget(), nullptr) << c.text;
                EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::number(c.control)) << c.text;
              }
              dialog.reject();
            }});
}

// Boxes are named after string ids, and WDDESK's 256 is one: the dialog's
// own name is not a number, unless the caller names it.
TEST_F(FileDialogTest, TheDialogsNameMeetsNoBox) {
  QString names[2];
  for (USHORT id : {USHORT{0}, USHORT{7801}}) {
    FILEDLG request;
    request.usDlgId = id;
    std::strcpy(request.szFullFile, "C:\\WORK\\*.*");
    QTimer::singleShot(0, [&] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(window) != nullptr && window->isVisible()) {
          names[id != 0] = window->objectName();
          static_cast<QDialog*>(window)->reject();
        }
    });
    WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &request);
  }
  EXPECT_EQ(names[0], "filedlg");
  EXPECT_EQ(names[1], "7801");
}

TEST_F(FileDialogTest, StartingTextSplitsIntoDirectoryAndName) {
  ASSERT_EQ(DosSetCurrentDir("C:\\WORK"), NO_ERROR);
  struct Case {
    const char* text;
    const char* directory;
    const char* name;
  };
  const Case cases[] = {
      {"*.LOG", "C:\\WORK", "*.LOG"},          {"C:\\WORK\\x.rsp", "C:\\WORK", "x.rsp"},
      {"C:\\", "C:\\", ""},                    {"", "C:\\WORK", ""},
      {"Sub Dir", "C:\\WORK\\Sub Dir", ""},    {"C:\\MISSING\\A.LOG", "C:\\WORK", "A.LOG"},
  };
  for (const Case& c : cases) {
    os2::pm::FileDialogStart start;
    ASSERT_EQ(os2::pm::SplitStartingFile(c.text, start), NO_ERROR) << c.text;
    EXPECT_EQ(start.directory, c.directory) << c.text;
    EXPECT_EQ(start.name, c.name) << c.text;
  }
}

}  // namespace
