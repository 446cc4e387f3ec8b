// The window session as a whole process sees it: no display, the end of the
// run on SIGINT/SIGTERM, screenshots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "pm/session.h"
#include "test_prefix.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ChildRun {
  pid_t pid = -1;
  fs::path out;
  fs::path err;
};

// Starts the test program with this process's environment changed by
// `changes` (an empty value removes the variable); output to files.
ChildRun Start(const std::string& mode, const std::map<std::string, std::string>& changes, const fs::path& folder) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (!changes.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (!value.empty()) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = PM_TEST_PROGRAM;
  std::string modeWord = mode;
  char* argv[] = {program.data(), modeWord.data(), nullptr};
  ChildRun run{-1, folder / (mode + ".out"), folder / (mode + ".err")};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn(&run.pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

int Wait(const ChildRun& run) {
  int status = 0;
  if (run.pid < 0 || waitpid(run.pid, &status, 0) != run.pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

class SessionProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/wendaro-pm-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The display the tests were given (offscreen, or a real one).
  std::map<std::string, std::string> WithDisplay(std::map<std::string, std::string> more = {}) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    more["QT_QPA_PLATFORM"] = platform != nullptr ? platform : "";
    return more;
  }

  fs::path folder_;
};

// The line carries the program's hint, the runs of it that need no display.
TEST_F(SessionProcess, WithoutADisplayOneLineAndExitCodeOne) {
  const std::map<std::string, std::string> noDisplays[] = {
      {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
      {{"QT_QPA_PLATFORM", "nonexistent"}},
      {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":77"}, {"WAYLAND_DISPLAY", ""}},  // no X server behind it
  };
  struct Hint {
    const char* hint;
    const char* line;
  } hints[] = {
      {"runs with /QUIET need none",
       "pm_test_program: there is no display to show windows on; runs with /QUIET need none\n"},
      {"", "pm_test_program: there is no display to show windows on\n"},  // none to name
  };
  for (const Hint& h : hints)
    for (auto environment : noDisplays) {
      environment["PM_TEST_HINT"] = h.hint;
      const ChildRun run = Start("box", environment, folder_);
      EXPECT_EQ(Wait(run), 1);
      EXPECT_EQ(Read(run.err), h.line);
      EXPECT_EQ(Read(run.out), "");
    }
}

TEST_F(SessionProcess, SignalsCloseTheBoxAsNoAndEndTheRunWithZero) {
  struct Case {
    const char* mode;
    int signal;
    const char* output;
  };
  const Case cases[] = {
      {"box", SIGTERM, "shown\n7\n"},
      // The box, then the window behind it; no box or dialog opens after.
      {"window", SIGINT, "shown\n7\nended\n7\n2 2\n"},
      {"window", SIGTERM, "shown\n7\nended\n7\n2 2\n"},
  };
  for (const Case& c : cases) {
    const ChildRun run = Start(c.mode, WithDisplay(), folder_);
    ASSERT_TRUE(WaitFor([&] { return Read(run.out).find("shown") != std::string::npos; })) << Read(run.err);
    kill(run.pid, c.signal);
    EXPECT_EQ(Wait(run), 0) << c.mode << " " << Read(run.err);
    EXPECT_EQ(Read(run.out), c.output) << c.mode;
  }
}

TEST_F(SessionProcess, ScreenshotsOfShownWindows) {
  const fs::path shots = folder_ / "shots";
  const ChildRun run = Start("box", WithDisplay({{"WENDARO_SCREENSHOTS", shots.string()}}), folder_);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(shots / "227.png") && fs::file_size(shots / "227.png") > 0; }));
  kill(run.pid, SIGTERM);
  EXPECT_EQ(Wait(run), 0);
  std::ifstream png(shots / "227.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, sizeof signature);
  EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
}

TEST_F(SessionProcess, HelpLeftOpenEndsWithTheSession) {
  os2::test::TestPrefix prefix;
  prefix.WriteHostFile("drives/C/SAMPLE.HLP", ".panel 100 1 Sample\nText.\n");
  const ChildRun run = Start("help", WithDisplay(), folder_);
  EXPECT_EQ(Wait(run), 0) << Read(run.err);
  EXPECT_EQ(Read(run.out), "shown\n");
}

TEST(WindowSession, AnOpenSessionOutlivesAnotherOpening) {
  ASSERT_TRUE(os2::pm::WindowSessionOpen());
  {
    os2::pm::WindowSession again("again");
    EXPECT_TRUE(again.ok());
  }
  EXPECT_TRUE(os2::pm::WindowSessionOpen());
  EXPECT_NE(QCoreApplication::instance(), nullptr);
}

}  // namespace
