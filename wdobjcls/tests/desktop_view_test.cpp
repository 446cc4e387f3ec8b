// The desktop view of os2ctl shell with the object manager installed: an
// object dropped on it opens its dialog, which the view saves and cancels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "manager_fixture.h"
#include "test_processes.h"

namespace wdobjcls::test {
namespace {

namespace fs = std::filesystem;

bool IsPng(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

TEST_F(ManagerTest, ShellViewDropsAnObjectOnTheManagerAndOpensItsDialog) {
  ASSERT_NE(Manager(), nullptr);
  ASSERT_NE(Create("WPProgram", "Editor", "EXENAME=E.EXE;OBJECTID=<ED>;"), 0u);
  os2::test::ScopedVariable offscreen("QT_QPA_PLATFORM", "offscreen");
  fs::create_directories(OBJMAN_SCREENSHOT_DIR);
  struct Case {
    std::vector<std::string> words;
    const char* picture;
  } cases[] = {
      {{"shell"}, "desktop-view.png"},
      {{"shell", "--drop", "<ED>", "--on", "<OBJMAN>"}, "desktop-view-drop.png"},
      {{"shell", "--open", "<OBJMAN>"}, "desktop-view-selector.png"},
  };
  for (const Case& c : cases) {
    fs::path shot = fs::path(OBJMAN_SCREENSHOT_DIR) / c.picture;
    fs::remove(shot);
    std::vector<std::string> words = {OS2CTL_PATH};
    words.insert(words.end(), c.words.begin(), c.words.end());
    words.push_back("--screenshot");
    words.push_back(shot.string());
    EXPECT_EQ(os2::test::WaitForProcess(os2::test::SpawnProcess(words)), 0) << c.picture;
    std::ifstream in(shot, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(IsPng(bytes)) << c.picture;
  }
  // The dialog was cancelled: the program is as it was.
  EXPECT_STREQ(Object(WinQueryObject("<ED>"))->wpQueryTitle(), "Editor");

  std::vector<std::string> missing = {OS2CTL_PATH, "shell", "--drop", "<NOSUCH>", "--on", "<OBJMAN>"};
  EXPECT_EQ(os2::test::WaitForProcess(os2::test::SpawnProcess(missing)), 1);
}

}  // namespace
}  // namespace wdobjcls::test
