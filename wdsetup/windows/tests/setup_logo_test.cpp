// WDSETUP started as a user starts it, with windows: the suite's logo comes
// first, for as long as the system's logo setting says, then the run's
// window; /NOLOGO leaves it out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dos/provision.h"
#include "testsupport/test_prefix.h"
#include "testsupport/test_processes.h"
#include "testsupport/test_running_profiles.h"

namespace wdsetup::windows {
namespace {

namespace fs = std::filesystem;

class SetupLogoTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    // Under the leak checker: fontconfig keeps its caches to the end of a
    // process that drew text; that is not the program's leak.
    prefix.WriteHostFile("lsan.supp", "leak:libfontconfig.so\n");
    leakOptions_.Set("suppressions=" + (prefix.dir() / "lsan.supp").string());
    // A logo that closes by itself, so the run goes on to its window.
    ASSERT_EQ(os2::test::WaitForProcess(os2::test::SpawnProcess(
                  {OS2CTL_PROGRAM, "ini", "set", "C:\\OS2\\OS2.INI", "PM_ControlPanel", "LogoDisplayTime", "800"})),
              0);
  }

  static bool WaitFor(const fs::path& picture) {
    for (int i = 0; i < 750 && !fs::exists(picture); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(picture);
  }

  os2::test::ScopedVariable platform_{"QT_QPA_PLATFORM", std::string("offscreen")};
  os2::test::ScopedVariable leakOptions_{"LSAN_OPTIONS", std::nullopt};
};

TEST_F(SetupLogoTest, TheLogoComesBeforeTheWindowUnlessTurnedOff) {
  struct Case {
    std::vector<std::string> arguments;
    const char* window;  // the run's own window, up once its picture is there
    bool logo;
  } cases[] = {
      {{"/S=C:\\"}, "8500", true},
      {{"/REMOVE"}, "1600", true},
      {{"/S=C:\\", "/NOLOGO"}, "8500", false},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const fs::path shots = prefix.dir() / ("shots" + std::to_string(run++));
    os2::test::ScopedVariable screenshots("WENDARO_SCREENSHOTS", shots.string());
    std::vector<std::string> words{WDSETUP_PROGRAM};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    const pid_t child = os2::test::SpawnProcess(words, prefix.dir() / "output.txt");
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WaitFor(shots / (std::string(c.window) + ".png")));
    EXPECT_EQ(fs::exists(shots / "1100.png"), c.logo);
    kill(child, SIGTERM);
    EXPECT_EQ(os2::test::WaitForProcess(child), 0) << prefix.ReadHostFile("output.txt");
    if (c.logo) {
      fs::create_directories(WDSETUP_SCREENSHOTS);
      fs::copy_file(shots / "1100.png", fs::path(WDSETUP_SCREENSHOTS) / "wdsetup_1100.png",
                    fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
}  // namespace wdsetup::windows
