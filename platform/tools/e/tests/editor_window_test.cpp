// The System Editor's window driven as a user drives it, offscreen, on a
// fresh test system: the menus by object name, the boxes answered, the
// results read back from the drives' host files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "dos/dos.h"
#include "dos/host_files.h"
#include "dos/os2err.h"
#include "dos/provision.h"
#include "editor_window.h"
#include "pm/pmwin.h"
#include "pm/recording.h"
#include "test_prefix.h"
#include "window_tests.h"

namespace system_editor {
namespace {

namespace fs = std::filesystem;

using os2::test::TopLevel;
using os2::test::WhenShown;

void SaveScreenshot(QWidget* window, const std::string& name) {
  fs::create_directories(SYSTEM_EDITOR_SCREENSHOTS);
  window->grab().save(QString::fromStdString((fs::path(SYSTEM_EDITOR_SCREENSHOTS) / (name + ".png")).string()));
}

// Answers every box of `id` with `result`, and records the ids seen.
void AnswerBoxes(ULONG id, ULONG result) {
  os2::pm::SetBoxAnswerer([id, result](const os2::pm::BoxRecord& box) -> std::optional<ULONG> {
    if (box.id == id) return result;
    return MBID_OK;
  });
}

std::vector<ULONG> BoxIds() {
  std::vector<ULONG> ids;
  for (const os2::pm::BoxRecord& box : os2::pm::RecordedBoxes()) ids.push_back(box.id);
  return ids;
}

class EditorWindowTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    ASSERT_EQ(DosSetCurrentDir("C:\\"), 0u);
    os2::pm::ClearRecordedBoxes();
    AnswerBoxes(0, MBID_OK);
    window = std::make_unique<EditorWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    os2::pm::SetBoxAnswerer(nullptr);
    window->Text()->document()->setModified(false);
    window.reset();
  }

  void Trigger(const char* command) {
    auto* action = window->findChild<QAction*>(command);
    ASSERT_NE(action, nullptr) << command;
    action->trigger();
  }
  // Keys for ASCII; other letters come as an input method gives them.
  void TypeAtEnd(const QString& text) {
    window->Text()->moveCursor(QTextCursor::End);
    for (QChar c : text) {
      if (c.unicode() < 0x80)
        QTest::keyClick(window->Text(), c.toLatin1());
      else
        window->Text()->insertPlainText(QString(c));
    }
  }
  std::string Shown() const { return window->Text()->toPlainText().toStdString(); }
  std::string HostFile(const char* name) const { return prefix.ReadHostFile(fs::path("drives/C") / name); }

  std::unique_ptr<EditorWindow> window;
};

TEST_F(EditorWindowTest, EditsAndSavesCodePage850TextWithItsLineEnds) {
  prefix.WriteHostFile("drives/C/NOTES.TXT", "Gr\x81\xE1" "e\r\n\xFF" "Ende\r\n\x1A");
  ASSERT_TRUE(window->OpenAtStart("notes.txt"));
  EXPECT_EQ(window->FileName(), "C:\\NOTES.TXT");
  EXPECT_EQ(window->windowTitle(), "NOTES.TXT - System Editor");
  EXPECT_EQ(Shown(), "Grüße\n Ende\n");  // the plain form shows the no-break space as a blank

  TypeAtEnd(QStringLiteral("Café "));
  QTest::keyClick(window->Text(), Qt::Key_Return);
  SaveScreenshot(window.get(), "e");
  Trigger("save");
  EXPECT_EQ(HostFile("NOTES.TXT"), "Gr\x81\xE1" "e\r\n\xFF" "Ende\r\nCaf\x82 \r\n\x1A");
  EXPECT_FALSE(window->Text()->document()->isModified());
  EXPECT_TRUE(os2::pm::RecordedBoxes().empty());
}

// Every byte of code page 850 (a lone CR among them) comes back as it was
// when a file is opened and saved unchanged.
TEST_F(EditorWindowTest, SavingAnUnchangedFileGivesItsBytesBack) {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    if (b != '\n') bytes += static_cast<char>(b);
  bytes += "\r\nlast line\r\n";
  prefix.WriteHostFile("drives/C/ALL.TXT", bytes);
  ASSERT_TRUE(window->OpenAtStart("C:\\ALL.TXT"));
  ASSERT_TRUE(window->Save());
  EXPECT_EQ(HostFile("ALL.TXT"), bytes);
  EXPECT_TRUE(os2::pm::RecordedBoxes().empty());
}

TEST_F(EditorWindowTest, AMissingFileOpensEmptyAndIsMadeOnSave) {
  ASSERT_TRUE(window->OpenAtStart("C:\\NEW.TXT"));
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(window->windowTitle(), "NEW.TXT - System Editor");
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "NEW.TXT"));
  TypeAtEnd(QStringLiteral("first"));
  QTest::keyClick(window->Text(), Qt::Key_Return);
  TypeAtEnd(QStringLiteral("second"));
  ASSERT_TRUE(window->Save());
  EXPECT_EQ(HostFile("NEW.TXT"), "first\r\nsecond");
}

TEST_F(EditorWindowTest, AFileThatCannotBeReadLeavesAnUntitledText) {
  fs::create_directories(prefix.DriveDir('C') / "ADIR");
  for (const char* path : {"C:\\ADIR", "C:\\NO\\SUCH\\DIR.TXT", "Q:\\X.TXT"}) {
    os2::pm::ClearRecordedBoxes();
    EXPECT_FALSE(window->OpenAtStart(path)) << path;
    EXPECT_EQ(window->FileName(), "") << path;
    EXPECT_EQ(window->windowTitle(), "Untitled - System Editor");
    EXPECT_EQ(BoxIds(), std::vector<ULONG>{kBoxCannotOpen}) << path;
  }
}

// The drive refuses the new file: the old one stays whole, the box names
// the error, and the text stays changed so that nothing is lost.
TEST_F(EditorWindowTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  const struct {
    const char* fault;
    std::function<void(os2::dos::DriveConfig&)> set;
    const char* error;
  } cases[] = {
      {"write-protected", [](os2::dos::DriveConfig& c) { c.writeProtected = true; }, "ERROR_WRITE_PROTECT (19)"},
      {"full", [](os2::dos::DriveConfig& c) { c.capacity = os2::dos::DriveUsedBytes(c) + 4; }, "ERROR_DISK_FULL (112)"},
      {"not ready", [](os2::dos::DriveConfig& c) { c.notReady = true; }, "ERROR_NOT_READY (21)"},
  };
  for (const auto& c : cases) {
    prefix.WriteHostFile("drives/C/KEEP.TXT", "old text\r\n");
    ASSERT_TRUE(window->OpenAtStart("C:\\KEEP.TXT"));
    TypeAtEnd(QStringLiteral("a good deal of new text that needs room"));
    prefix.Configure([&](os2::dos::SystemConfig& config) { c.set(config.drives['C']); });
    os2::pm::ClearRecordedBoxes();
    EXPECT_FALSE(window->Save()) << c.fault;
    prefix.Configure([](os2::dos::SystemConfig& config) {
      os2::dos::DriveConfig& drive = config.drives['C'];
      drive.writeProtected = drive.notReady = false;
      drive.capacity = 0;
    });
    EXPECT_EQ(HostFile("KEEP.TXT"), "old text\r\n") << c.fault;
    ASSERT_EQ(BoxIds(), std::vector<ULONG>{kBoxCannotSave}) << c.fault;
    EXPECT_NE(os2::pm::RecordedBoxes()[0].text.find("C:\\KEEP.TXT"), std::string::npos);
    EXPECT_NE(os2::pm::RecordedBoxes()[0].text.find(c.error), std::string::npos) << os2::pm::RecordedBoxes()[0].text;
    EXPECT_TRUE(window->Text()->document()->isModified()) << c.fault;
  }
  // The box as the user sees it.
  os2::pm::SetBoxAnswerer(nullptr);
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].writeProtected = true; });
  WhenShown(QString::number(kBoxCannotSave), [](QWidget* box) {
    SaveScreenshot(box, "e_cannot_save");
    box->findChild<QAbstractButton*>(QString::number(MBID_OK))->click();
  });
  EXPECT_FALSE(window->Save());
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].writeProtected = false; });
}

TEST_F(EditorWindowTest, ChangesAreNotDroppedWithoutAsking) {
  prefix.WriteHostFile("drives/C/A.TXT", "kept\r\n");
  ASSERT_TRUE(window->OpenAtStart("C:\\A.TXT"));
  TypeAtEnd(QStringLiteral("more"));

  AnswerBoxes(kBoxSaveChanges, MBID_CANCEL);
  EXPECT_FALSE(window->NewText());
  EXPECT_EQ(Shown(), "kept\nmore");
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());

  AnswerBoxes(kBoxSaveChanges, MBID_YES);
  EXPECT_TRUE(window->NewText());
  EXPECT_EQ(HostFile("A.TXT"), "kept\r\nmore");
  EXPECT_EQ(window->windowTitle(), "Untitled - System Editor");

  TypeAtEnd(QStringLiteral("scratch"));
  AnswerBoxes(kBoxSaveChanges, MBID_NO);
  os2::pm::ClearRecordedBoxes();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(BoxIds(), std::vector<ULONG>{kBoxSaveChanges});
}

TEST_F(EditorWindowTest, SaveAsAndOpenGoThroughTheFileDialog) {
  TypeAtEnd(QStringLiteral("untitled text"));
  WhenShown("filedlg", [](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("258")->setText("C:\\OTHER.TXT");
    dialog->findChild<QAbstractButton*>("1")->click();
  });
  Trigger("save");  // untitled: Save is Save as
  EXPECT_EQ(HostFile("OTHER.TXT"), "untitled text");
  EXPECT_EQ(window->windowTitle(), "OTHER.TXT - System Editor");

  prefix.WriteHostFile("drives/C/SECOND.TXT", "second\r\n");
  WhenShown("filedlg", [](QWidget* dialog) {
    SaveScreenshot(dialog, "e_open");
    dialog->findChild<QLineEdit*>("258")->setText("C:\\SECOND.TXT");
    dialog->findChild<QAbstractButton*>("1")->click();
  });
  Trigger("open");
  EXPECT_EQ(window->FileName(), "C:\\SECOND.TXT");
  EXPECT_EQ(Shown(), "second\n");

  // Save as onto another file asks first; No keeps that file.
  auto saveAsOther = [](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("258")->setText("C:\\OTHER.TXT");
    dialog->findChild<QAbstractButton*>("1")->click();
  };
  AnswerBoxes(kBoxReplaceFile, MBID_NO);
  WhenShown("filedlg", saveAsOther);
  EXPECT_FALSE(window->SaveAs());
  EXPECT_EQ(HostFile("OTHER.TXT"), "untitled text");
  AnswerBoxes(kBoxReplaceFile, MBID_YES);
  WhenShown("filedlg", saveAsOther);
  EXPECT_TRUE(window->SaveAs());
  EXPECT_EQ(HostFile("OTHER.TXT"), "second\r\n");
  EXPECT_EQ(window->FileName(), "C:\\OTHER.TXT");
}

TEST_F(EditorWindowTest, CharactersCodePage850LacksAreSavedOnlyWhenTheUserSaysSo) {
  ASSERT_TRUE(window->OpenAtStart("C:\\EURO.TXT"));
  TypeAtEnd(QStringLiteral("5 €"));
  AnswerBoxes(kBoxUnencodable, MBID_NO);
  EXPECT_FALSE(window->Save());
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "EURO.TXT"));
  ASSERT_FALSE(os2::pm::RecordedBoxes().empty());
  EXPECT_NE(os2::pm::RecordedBoxes().back().text.find("\"€\", on line 1"), std::string::npos);
  AnswerBoxes(kBoxUnencodable, MBID_YES);
  EXPECT_TRUE(window->Save());
  EXPECT_EQ(HostFile("EURO.TXT"), "5 ?");
}

TEST_F(EditorWindowTest, FindSelectsTheNextMatchAndWrapsAround) {
  window->Text()->setPlainText(QStringLiteral("alpha beta\nALPHA gamma"));
  window->Text()->moveCursor(QTextCursor::Start);
  WhenShown("find", [](QWidget* dialog) {
    SaveScreenshot(dialog, "e_find");
    dialog->findChild<QLineEdit*>("text")->setText("alpha");
    dialog->findChild<QAbstractButton*>("1")->click();
  });
  EXPECT_TRUE(window->Find());
  EXPECT_EQ(window->Text()->textCursor().selectionStart(), 0);
  EXPECT_TRUE(window->FindNext("alpha"));  // case ignored
  EXPECT_EQ(window->Text()->textCursor().selectionStart(), 11);
  EXPECT_TRUE(window->FindNext("alpha"));  // from the top again
  EXPECT_EQ(window->Text()->textCursor().selectionStart(), 0);
  os2::pm::ClearRecordedBoxes();
  EXPECT_FALSE(window->FindNext("delta"));
  EXPECT_EQ(BoxIds(), std::vector<ULONG>{kBoxNotFound});
  EXPECT_EQ(window->Text()->textCursor().selectionStart(), 0);
}

}  // namespace
}  // namespace system_editor
