// VIEW: books found through BOOKSHELF, HELP and the current directory,
// topics found in the index and the titles, the book shown in the help
// window, and the box for a book that cannot be had.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "book_join.h"
#include "book_search.h"
#include "dos/dos.h"
#include "dos/provision.h"
#include "pm/recording.h"
#include "pm/session.h"
#include "pm/windows.h"
#include "started_programs.h"
#include "test_prefix.h"
#include "window_tests.h"
#include "viewer.h"

namespace book_viewer {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGuide =
    ".panel 1 1 The guide\n"
    ".index Guide\n"
    "Start here; see [3 Folders].\n"
    ".panel 2 2 Objects and their classes\n"
    ".index Setup strings\n"
    "Every object has a class.\n"
    ".panel 3 2 Folders\n"
    ".index Objects in folders\n"
    "Folders hold objects.\n";

// A second book numbered from 1 as well, with links, a literal "[" and keys.
constexpr const char* kOther =
    ".panel 1 1 The other book\n"
    "Go on to [2 the keys] or [[read on].\n"
    ".panel 2 2 Keys\n"
    ".index Second thoughts\n"
    ".keys\n"
    "Back to [1 the start].\n";

using os2::test::TopLevel;

class BookViewerTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    for (const char* directory : {"BOOKS", "HELPDIR", "WORK"}) fs::create_directories(prefix.DriveDir('C') / directory);
    ASSERT_EQ(DosSetCurrentDir("C:\\WORK"), 0u);
    ::setenv("BOOKSHELF", "C:\\BOOKS;C:\\NOWHERE", 1);
    ::setenv("HELP", "C:\\HELPDIR", 1);
    os2::pm::ClearRecordedBoxes();
    os2::pm::SetBoxAnswerer([](const os2::pm::BoxRecord&) { return std::optional<ULONG>(MBID_OK); });
  }
  void TearDown() override {
    os2::pm::SetBoxAnswerer(nullptr);
    ::unsetenv("BOOKSHELF");
    ::unsetenv("HELP");
  }
  void Book(const char* relative, const char* text = kGuide) {
    prefix.WriteHostFile(fs::path("drives/C") / relative, text);
  }
};

TEST_F(BookViewerTest, BooksAreFoundInTheCurrentDirectoryThenOnBookshelfThenOnHelp) {
  Book("BOOKS/GUIDE.INF");
  Book("BOOKS/BOTH.INF");
  Book("HELPDIR/BOTH.INF");
  Book("HELPDIR/HELPONLY.INF");
  Book("WORK/HERE.INF");
  Book("BOOKS/NOTES.TXT");
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"guide", "C:\\BOOKS\\GUIDE.INF"},        {"GUIDE.INF", "C:\\BOOKS\\GUIDE.INF"},
      {"both", "C:\\BOOKS\\BOTH.INF"},          {"helponly", "C:\\HELPDIR\\HELPONLY.INF"},
      {"here", "C:\\WORK\\HERE.INF"},           {"notes.txt", "C:\\BOOKS\\NOTES.TXT"},
      {"C:\\HELPDIR\\BOTH", "C:\\HELPDIR\\BOTH.INF"}, {"notes", ""},
      {"C:\\WORK\\GUIDE", ""},                  {"nosuch", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindBook(c.name), c.found) << c.name;
  EXPECT_EQ(SplitBookNames("guide+both++x"), (std::vector<std::string>{"guide", "both", "x"}));
}

os2::pm::HelpLibrary Parsed(const char* text) {
  os2::pm::HelpLibrary book;
  os2::pm::HelpLibraryError error;
  EXPECT_TRUE(os2::pm::ParseHelpLibrary(text, book, error)) << error.line << ": " << error.reason;
  return book;
}

// Joined books keep every panel; a later book's taken ids move to free
// ones, its links and keys panel with them.
TEST_F(BookViewerTest, BooksJoinedWithPlusBecomeOneWithoutSharingIds) {
  const os2::pm::HelpLibrary joined = JoinBooks({Parsed(kGuide), Parsed(kOther)});
  std::vector<USHORT> ids;
  for (const os2::pm::HelpPanel& panel : joined.panels) ids.push_back(panel.id);
  EXPECT_EQ(ids, (std::vector<USHORT>{1, 2, 3, 4, 5}));
  EXPECT_EQ(joined.panels[0].lines, Parsed(kGuide).panels[0].lines);
  EXPECT_EQ(joined.panels[3].title, "The other book");
  EXPECT_EQ(joined.panels[3].level, 1);
  EXPECT_EQ(joined.panels[3].lines, std::vector<std::string>{"Go on to [5 the keys] or [[read on]."});
  EXPECT_EQ(joined.panels[4].lines, std::vector<std::string>{"Back to [4 the start]."});
  EXPECT_EQ(joined.panels[4].indexTerms, std::vector<std::string>{"Second thoughts"});
  EXPECT_EQ(joined.keysPanel, 5);
  // One book alone is itself; its own free ids are kept.
  EXPECT_EQ(JoinBooks({Parsed(kOther)}).panels[1].id, 2);
  EXPECT_EQ(JoinBooks({Parsed(".panel 7 1 Seven\nx\n"), Parsed(".panel 9 1 Nine\ny\n")}).panels[1].id, 9);
}

TEST_F(BookViewerTest, ATopicIsLookedForInTheIndexFirstThenInTheTitles) {
  const os2::pm::HelpLibrary book = Parsed(kGuide);
  const struct {
    const char* topic;
    USHORT panel;
  } cases[] = {{"objects", 3}, {"CLASSES", 2}, {"setup", 2}, {"guide", 1}, {"nothing like it", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(FindTopic(book, c.topic), c.panel) << c.topic;
}

TEST_F(BookViewerTest, TheBookOpensInTheHelpWindowAtItsTopic) {
  Book("BOOKS/GUIDE.INF");
  Book("HELPDIR/OTHER.INF", kOther);
  OpenedBook opened;
  ASSERT_TRUE(OpenBook("guide+other", "folders", opened));
  EXPECT_EQ(opened.paths, (std::vector<std::string>{"C:\\BOOKS\\GUIDE.INF", "C:\\HELPDIR\\OTHER.INF"}));
  const os2::pm::HelpWindowState state = os2::pm::QueryHelpWindow(opened.helpInstance);
  EXPECT_EQ(state.view, os2::pm::HelpView::Panel);
  EXPECT_EQ(state.panel, 3);
  EXPECT_EQ(state.title, "The guide");
  QWidget* help = TopLevel("help");
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  fs::create_directories(BOOK_VIEWER_SCREENSHOTS);
  help->grab().save(QString::fromStdString((fs::path(BOOK_VIEWER_SCREENSHOTS) / "view.png").string()));
  // Closing the help window ends VIEW's run.
  QuitWhenHelpWindowCloses();
  QTimer::singleShot(50, help, &QWidget::close);
  EXPECT_EQ(os2::pm::RunMessageLoop(), 0);
  EXPECT_EQ(os2::pm::QueryHelpWindow(opened.helpInstance).view, os2::pm::HelpView::Hidden);
  WinDestroyHelpInstance(opened.helpInstance);

  // A topic of the second book: its panel under the id it got.
  ASSERT_TRUE(OpenBook("guide+other", "second", opened));
  EXPECT_EQ(opened.topicPanel, 5);
  EXPECT_EQ(os2::pm::QueryHelpWindow(opened.helpInstance).panel, 5);
  WinDestroyHelpInstance(opened.helpInstance);

  // No topic (or none that matches): the contents.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(OpenBook("GUIDE", "zebra", opened));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("zebra: no such topic"), std::string::npos);
  EXPECT_EQ(os2::pm::QueryHelpWindow(opened.helpInstance).view, os2::pm::HelpView::Contents);
  WinDestroyHelpInstance(opened.helpInstance);
  EXPECT_TRUE(os2::pm::RecordedBoxes().empty());
}

TEST_F(BookViewerTest, ABookThatCannotBeHadIsNamedInABoxAndOnStderr) {
  Book("BOOKS/BROKEN.INF", ".panel 1 1 Broken\n.bogus directive\n");
  const struct {
    const char* books;
    const char* said;
  } cases[] = {
      {"NOSUCH", "the book NOSUCH cannot be found in the current directory, along BOOKSHELF or along HELP"},
      {"C:\\BOOKS\\NOSUCH", "the book C:\\BOOKS\\NOSUCH cannot be found"},
      {"broken", "the book C:\\BOOKS\\BROKEN.INF cannot be read: line 2"},
      {"+", "no book is named"},
      {"NOSUCH+broken", "the book NOSUCH cannot be found"},
      {"broken+NOSUCH", "the book C:\\BOOKS\\BROKEN.INF cannot be read"},
  };
  for (const auto& c : cases) {
    os2::pm::ClearRecordedBoxes();
    OpenedBook opened;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenBook(c.books, "", opened)) << c.books;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string("view: ") + c.said), std::string::npos) << said;
    ASSERT_EQ(os2::pm::RecordedBoxes().size(), 1u) << c.books;
    EXPECT_EQ(os2::pm::RecordedBoxes()[0].id, kBoxNoBook);
    std::string sentence = c.said;  // the box says it as a sentence
    sentence.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence.front())));
    EXPECT_EQ(os2::pm::RecordedBoxes()[0].text.rfind(sentence, 0), 0u) << os2::pm::RecordedBoxes()[0].text;
  }
  // The box as the user sees it.
  os2::pm::SetBoxAnswerer(nullptr);
  os2::test::WhenShown(QString::number(kBoxNoBook), [](QWidget* box) {
    box->grab().save(QString::fromStdString((fs::path(BOOK_VIEWER_SCREENSHOTS) / "view_no_book.png").string()));
    box->findChild<QAbstractButton*>(QString::number(MBID_OK))->click();
  });
  OpenedBook opened;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenBook("NOSUCH", "", opened));
  testing::internal::GetCapturedStderr();
}

// The suite's own guide, shown by C:\OS2\VIEW.EXE started from a program
// object, found through the BOOKSHELF of CONFIG.SYS.
TEST_F(BookViewerTest, AProgramObjectStartsViewOnABookFromTheBookshelf) {
  ::unsetenv("BOOKSHELF");
  ::unsetenv("HELP");
  ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
  fs::copy_file(fs::path(BOOK_VIEWER_DIST_BOOKS) / "WPSGUIDE.INF", prefix.DriveDir('C') / "BOOKS" / "WPSGUIDE.INF");
  std::ofstream(prefix.DriveDir('C') / "CONFIG.SYS", std::ios::app) << "SET BOOKSHELF=C:\\BOOKS\r\n";
  const fs::path shots = prefix.dir() / "shots";
  ASSERT_TRUE(os2::test::BootWithSetting(prefix.DriveDir('C'), "WENDARO_SCREENSHOTS=" + shots.string()));
  const pid_t pid = os2::test::StartProgramObject("EXENAME=VIEW.EXE;PARAMETERS=wpsguide profiles;");
  ASSERT_GT(pid, 0);
  const bool shown = os2::test::WaitFor([&] { return fs::exists(shots / "help.png"); });
  EXPECT_TRUE(os2::test::EndProcess(pid));
  ASSERT_TRUE(shown);
  fs::copy_file(shots / "help.png", fs::path(BOOK_VIEWER_SCREENSHOTS) / "view_started.png",
                fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace book_viewer
