// Help that fails as a user meets it: a WDDESK.HLP on the HELP path that
// is damaged (box 201 when the main window makes its help, and the program
// runs on without help) or lacks what a help command asks for (box 204).
#include <algorithm>

#include "pm/windows.h"
#include "window_fixture.h"

namespace wddesk::windows::test {
namespace {

class HelpFailureTest : public WindowTest {
 protected:
  // Found on the HELP path (C:\OS2\HELP) before the library in dist/.
  void PutHelpLibrary(const std::string& text) { prefix.WriteHostFile("drives/C/OS2/HELP/WDDESK.HLP", text); }
  static std::vector<ULONG> BoxIds() {
    std::vector<ULONG> ids;
    for (const os2::pm::BoxRecord& box : os2::pm::RecordedBoxes()) ids.push_back(box.id);
    return ids;
  }
  void TearDown() override {
    os2::pm::SetBoxAnswerer(nullptr);
    WindowTest::TearDown();
  }
};

TEST_F(HelpFailureTest, ADamagedLibraryLeavesTheProgramWithoutHelp) {
  const char* damaged[] = {
      ".panel 7500 1 Main window\n.indx Workplaces\nA misspelt directive.\n",
      "Text before any panel.\n.panel 7500 1 Main window\n",
      "\x7f" "ELF\x02\x01\x01\x00\x00\x00 not a library at all\n",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    PutHelpLibrary(text);
    os2::pm::ClearRecordedBoxes();
    os2::pm::ClearRecordedAlarms();
    {
      WindowScript script({Press("201", "1")});
      Main();
      script.Finish();
    }
    EXPECT_EQ(HelpInstance(), NULLHANDLE);
    ASSERT_EQ(BoxIds(), std::vector<ULONG>{201});
    const os2::pm::BoxRecord box = os2::pm::RecordedBoxes().front();
    EXPECT_EQ(box.text, "Help not available");
    EXPECT_EQ(box.caption, "Wendaro");
    EXPECT_EQ(box.style, static_cast<ULONG>(MB_OK | MB_ERROR | MB_MOVEABLE));
    const std::vector<ULONG> alarms = os2::pm::RecordedAlarms();
    EXPECT_NE(std::find(alarms.begin(), alarms.end(), WA_ERROR), alarms.end());
    // Without help the help commands do nothing, and F1 finds no help.
    for (const char* command : {"111", "115", "7507", "113", "114"}) Menu(command)->trigger();
    EXPECT_FALSE(os2::pm::RequestHelp(&Main()));
    EXPECT_EQ(BoxIds(), std::vector<ULONG>{201});
    EXPECT_EQ(FindTopLevel("help"), nullptr);
    // The window works on: a backup runs from it, and its progress window
    // does not tell again that there is no help.
    const qsizetype sets = Rows("7506").size();
    BackUp();
    EXPECT_EQ(Rows("7506").size(), sets + 1);
    const std::vector<ULONG> ids = BoxIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 201u), 1);
    ui->CloseMainWindow();
  }
}

// A library that reads well but is not the program's: one panel, not in
// the contents, with no index terms, no keys help and none of WDDESK's
// panels.
TEST_F(HelpFailureTest, ACommandTheLibraryCannotAnswerShowsBox204) {
  PutHelpLibrary(".panel 1 0 Notes\nNothing about WDDESK here.\n");
  struct Case {
    const char* command;
    bool fails;
  } cases[] = {{"111", true}, {"115", true}, {"7507", true}, {"113", true}, {"114", false}};
  Main();
  ASSERT_NE(HelpInstance(), NULLHANDLE);
  SetActiveHelpWindow(&Main());
  os2::pm::SetBoxAnswerer([](const os2::pm::BoxRecord&) -> std::optional<ULONG> { return MBID_OK; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    os2::pm::ClearRecordedBoxes();
    Menu(c.command)->trigger();
    EXPECT_EQ(BoxIds(), c.fails ? std::vector<ULONG>{204} : std::vector<ULONG>{});
    if (!c.fails) continue;
    const os2::pm::BoxRecord box = os2::pm::RecordedBoxes().front();
    EXPECT_EQ(box.text, "Failed to display help panel.");
    EXPECT_EQ(box.style & (MB_OK | MB_ERROR), static_cast<ULONG>(MB_OK | MB_ERROR));
  }
  // Using help is the help manager's own and needs nothing of the library.
  EXPECT_EQ(os2::pm::QueryHelpWindow(HelpInstance()).view, os2::pm::HelpView::UsingHelp);
}

}  // namespace
}  // namespace wddesk::windows::test
