// WDDESK started as a user starts it: its own process on a booted system.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test_running_profiles.h"
#include "window_fixture.h"

namespace wddesk::windows::test {
namespace {

class ProcessTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    // Under the leak checker: fontconfig keeps its caches to the end of a
    // process that drew text; that is not the program's leak.
    prefix.WriteHostFile("lsan.supp", "leak:libfontconfig.so\n");
    leakOptions_.Set("suppressions=" + (prefix.dir() / "lsan.supp").string());
  }
  fs::path Output() const { return prefix.dir() / "output.txt"; }
  std::string Said() const { return prefix.ReadHostFile("output.txt"); }
  os2::test::ScopedVariable leakOptions_{"LSAN_OPTIONS", std::nullopt};
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), WDDESK_PROGRAM);
    return os2::test::WaitForProcess(os2::test::SpawnProcess(arguments, Output()));
  }
};

TEST_F(ProcessTest, WindowRunsWithoutADisplaySaySoAndEndWithOne) {
  os2::test::ScopedVariable platform("QT_QPA_PLATFORM", std::nullopt);
  os2::test::ScopedVariable display("DISPLAY", std::nullopt);
  os2::test::ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"/NOLOGO", "/BACKUP"}}) {
    // Standard error joins the output file.
    const int saved = dup(STDERR_FILENO);
    const int file = open(Output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDERR_FILENO);
    const int code = Run(arguments);
    dup2(saved, STDERR_FILENO);
    close(file);
    close(saved);
    EXPECT_EQ(code, 1);
    EXPECT_NE(Said().find("wddesk: there is no display to show windows on; runs with /NOPROMPT need none"),
              std::string::npos)
        << Said();
  }
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "ARCHIVE"));
}

TEST_F(ProcessTest, UnattendedBackupNeedsNoWindowSystem) {
  os2::test::ScopedVariable platform("QT_QPA_PLATFORM", std::string("nonexistent"));
  EXPECT_EQ(Run({"/BACKUP", "/NOPROMPT"}), 0) << Said();
  EXPECT_TRUE(fs::exists(prefix.DriveDir('C') / "ARCHIVE/R0000000.CTL"));
}

TEST_F(ProcessTest, TerminatingAWindowRunEndsItNormally) {
  os2::test::ScopedVariable platform("QT_QPA_PLATFORM", std::string("offscreen"));
  const fs::path shots = prefix.dir() / "shots";
  os2::test::ScopedVariable screenshots("WENDARO_SCREENSHOTS", shots.string());
  struct Case {
    std::vector<std::string> arguments;
    const char* window;  // up when its picture is there
  } cases[] = {{{"/NOLOGO"}, "7500.png"}, {{"/NOLOGO", "/BACKUP"}, "227.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    std::vector<std::string> words{WDDESK_PROGRAM};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    const pid_t child = os2::test::SpawnProcess(words, Output());
    ASSERT_GT(child, 0);
    for (int i = 0; i < 500 && !fs::exists(shots / c.window); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(shots / c.window));
    kill(child, SIGTERM);
    EXPECT_EQ(os2::test::WaitForProcess(child), 0) << Said();
  }
  // The backup's question closed as No.
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "ARCHIVE"));
}

// The help library as users lose it: an installation without WDDESK.HLP
// (the program in a folder with no dist/ beside it), or a damaged one on
// the HELP path. Box 201 is up over the main window; the run ends normally.
TEST_F(ProcessTest, HelpThatCannotBeMadeIsToldAndTheRunGoesOn) {
  os2::test::ScopedVariable platform("QT_QPA_PLATFORM", std::string("offscreen"));
  const fs::path alone = prefix.dir() / "elsewhere" / "bin" / "wddesk";
  fs::create_directories(alone.parent_path());
  fs::copy_file(WDDESK_PROGRAM, alone);
  struct Case {
    const char* what;
    fs::path program;
    const char* library;  // on the HELP path; none when null
  } cases[] = {{"missing", alone, nullptr}, {"damaged", WDDESK_PROGRAM, ".panel 7500 1 Main\n.indx Main\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.library) prefix.WriteHostFile("drives/C/OS2/HELP/WDDESK.HLP", c.library);
    const fs::path shots = prefix.dir() / c.what;
    os2::test::ScopedVariable screenshots("WENDARO_SCREENSHOTS", shots.string());
    const pid_t child = os2::test::SpawnProcess({c.program.string(), "/NOLOGO"}, Output());
    ASSERT_GT(child, 0);
    for (int i = 0; i < 500 && !(fs::exists(shots / "201.png") && fs::exists(shots / "7500.png")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(shots / "201.png"));
    EXPECT_TRUE(fs::exists(shots / "7500.png"));
    kill(child, SIGTERM);
    EXPECT_EQ(os2::test::WaitForProcess(child), 0) << Said();
  }
}

}  // namespace
}  // namespace wddesk::windows::test
