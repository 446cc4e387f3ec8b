// Starting programs of the emulated system: finding them, the argument
// vector (never through a shell), environment, working directory, results.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "dos/state.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

// Writes each argument on a line of its own into $OS2_PREFIX/args.txt.
constexpr const char* kEchoArgs =
    "#!/bin/sh\n"
    "out=\"$OS2_PREFIX/args.txt\"\n"
    ": > \"$out\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
    "exit 7\n";

std::string ArgumentBlock(std::string_view name, std::string_view text) {
  std::string block(name);
  block += '\0';
  block += text;
  block += '\0';
  block += '\0';
  return block;
}

class ExecTest : public os2::test::PrefixTest {
 protected:
  // A program file on drive C (path relative to its root), with host mode.
  fs::path Install(const fs::path& relative, std::string_view script, mode_t mode = 0755) {
    prefix.WriteHostFile(fs::path("drives/C") / relative, script);
    fs::path host = prefix.DriveDir('C') / relative;
    ::chmod(host.c_str(), mode);
    return host;
  }

  APIRET Run(std::string_view program, std::string_view argumentText, RESULTCODES& result,
             const char* environment = nullptr) {
    std::string block = ArgumentBlock(program, argumentText);
    char failure[64] = {};
    return DosExecPgm(failure, sizeof failure, EXEC_SYNC, block.c_str(), environment, &result, program);
  }

  std::vector<std::string> Lines(const fs::path& relativeToPrefix) {
    std::istringstream in(prefix.ReadHostFile(relativeToPrefix));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(ExecTest, FindsTheProgramOnThePathAndPassesShellCharactersLiterally) {
  Install("OS2/ECHOARGS.EXE", kEchoArgs);
  fs::create_directories(prefix.DriveDir('C') / "WORK");
  ASSERT_EQ(DosSetCurrentDir("C:\\WORK"), NO_ERROR);
  RESULTCODES result;
  ASSERT_EQ(Run("ECHOARGS", R"(one "two  words" a;b $(touch pwned) `touch pwned2` | cat > out)", result),
            NO_ERROR);
  EXPECT_EQ(result.codeTerminate, TC_EXIT);
  EXPECT_EQ(result.codeResult, 7u);
  EXPECT_EQ(Lines("args.txt"), (std::vector<std::string>{"one", "two  words", "a;b", "$(touch", "pwned)",
                                                          "`touch", "pwned2`", "|", "cat", ">", "out"}));
  for (const char* name : {"pwned", "pwned2", "out"}) {
    EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "WORK" / name)) << name;
    EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "OS2" / name)) << name;
  }
}

TEST_F(ExecTest, SplitsTheArgumentTextAsTheCRuntimeDoes) {
  Install("OS2/ECHOARGS.EXE", kEchoArgs);
  struct Case {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {" \t a \t b ", {"a", "b"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(x"y z"w)", {"xy zw"}},
      {R"("" x)", {"", "x"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"(C:\OS2\DLL a\\b)", {R"(C:\OS2\DLL)", R"(a\\b)"}},
      {R"("C:\Program Files\\" next)", {R"(C:\Program Files\)", "next"}},
      {R"("say ""hi""")", {R"(say "hi")"}},
      {R"("open quote)", {"open quote"}},
  };
  for (const auto& c : cases) {
    RESULTCODES result;
    ASSERT_EQ(Run("C:\\OS2\\ECHOARGS.EXE", c.text, result), NO_ERROR) << c.text;
    EXPECT_EQ(Lines("args.txt"), c.args) << c.text;
  }
}

TEST_F(ExecTest, ChildGetsTheEmulatedEnvironmentThePrefixAndTheHostPath) {
  Install("OS2/SHOWENV.EXE",
          "#!/bin/sh\n"
          "printf '%s\\n' \"$WDTEST\" \"$OS2_PREFIX\" \"$PATH\" \"$OTHER\" > \"$OS2_PREFIX/env.txt\"\n");
  SystemState state = CurrentSystemState();
  state.environment["WDTEST"] = "from the system start";
  ASSERT_EQ(UpdateSystemState(state), NO_ERROR);
  const std::string hostPath = std::getenv("PATH") ? std::getenv("PATH") : "";

  RESULTCODES result;
  ASSERT_EQ(Run("SHOWENV", "", result), NO_ERROR);
  EXPECT_EQ(Lines("env.txt"),
            (std::vector<std::string>{"from the system start", prefix.dir().string(), hostPath, ""}));

  const char block[] = "WDTEST=given\0OTHER=1\0OS2_PREFIX=/elsewhere\0PATH=C:\\OS2\0";
  ASSERT_EQ(Run("SHOWENV", "", result, block), NO_ERROR);
  EXPECT_EQ(Lines("env.txt"), (std::vector<std::string>{"given", prefix.dir().string(), hostPath, "1"}));
}

TEST_F(ExecTest, RunsInTheCurrentDirectoryAndLooksThereFirst) {
  fs::create_directories(prefix.DriveDir('C') / "WORK");
  Install("WORK/HERE.EXE", "#!/bin/sh\npwd -P > \"$OS2_PREFIX/out.txt\"\n");
  Install("OS2/HERE.EXE", "#!/bin/sh\necho path > \"$OS2_PREFIX/out.txt\"\n");
  Install("OS2/Tool.cmd", "#!/bin/sh\necho tool > \"$OS2_PREFIX/out.txt\"\n");
  ASSERT_EQ(DosSetCurrentDir("C:\\WORK"), NO_ERROR);
  RESULTCODES result;
  ASSERT_EQ(Run("here", "", result), NO_ERROR);
  EXPECT_EQ(Lines("out.txt"), std::vector<std::string>{fs::canonical(prefix.DriveDir('C') / "WORK").string()});
  ASSERT_EQ(Run("TOOL", "", result), NO_ERROR);  // .CMD when there is no .EXE or .COM
  EXPECT_EQ(Lines("out.txt"), std::vector<std::string>{"tool"});
}

// A descriptor of this process would keep its sharing locks alive in the child.
TEST_F(ExecTest, ChildGetsOnlyTheStandardHandles) {
  Install("OS2/HASFD.EXE", "#!/bin/sh\n[ -e /proc/self/fd/$1 ] && exit 1\nexit 0\n");
  prefix.WriteHostFile("held.txt", "x");
  int fd = ::open((prefix.dir() / "held.txt").c_str(), O_RDONLY);  // inheritable on purpose
  ASSERT_GE(fd, 3);
  RESULTCODES result;
  APIRET rc = Run("HASFD", std::to_string(fd), result);
  ::close(fd);
  ASSERT_EQ(rc, NO_ERROR);
  EXPECT_EQ(result.codeTerminate, TC_EXIT);
  EXPECT_EQ(result.codeResult, 0u);
}

TEST_F(ExecTest, ReportsTheSignalThatEndedTheProgram) {
  Install("OS2/CRASH.EXE", "#!/bin/sh\nkill -KILL $$\n");
  RESULTCODES result;
  ASSERT_EQ(Run("CRASH", "", result), NO_ERROR);
  EXPECT_EQ(result.codeTerminate, TC_TRAP);
  EXPECT_EQ(result.codeResult, 9u);
}

TEST_F(ExecTest, MissingAndNonExecutableProgramsFail) {
  Install("OS2/PLAIN.EXE", "#!/bin/sh\nexit 0\n", 0644);
  Install("OS2/NOTEXT.EXE", "echo no interpreter line\n", 0755);
  fs::create_directories(prefix.DriveDir('C') / "OS2" / "DIR.EXE");
  struct Case {
    const char* program;
    APIRET expected;
  } cases[] = {
      {"NOSUCH", ERROR_FILE_NOT_FOUND},
      {"DIR", ERROR_FILE_NOT_FOUND},
      {"C:\\OS2\\NOSUCH.EXE", ERROR_FILE_NOT_FOUND},
      {"C:\\NODIR\\X.EXE", ERROR_PATH_NOT_FOUND},
      {"Q:\\X.EXE", ERROR_INVALID_DRIVE},
      {"PLAIN", ERROR_BAD_EXE_FORMAT},
      {"C:\\OS2\\NOTEXT.EXE", ERROR_BAD_EXE_FORMAT},
  };
  for (const auto& c : cases) {
    std::string block = ArgumentBlock(c.program, "");
    char failure[CCHMAXPATH] = {};
    RESULTCODES result;
    EXPECT_EQ(DosExecPgm(failure, sizeof failure, EXEC_SYNC, block.c_str(), nullptr, &result, c.program),
              c.expected)
        << c.program;
    EXPECT_STREQ(failure, c.program);
  }
  char shortBuffer[4] = {'x', 'x', 'x', 'x'};
  RESULTCODES result;
  EXPECT_EQ(DosExecPgm(shortBuffer, sizeof shortBuffer, EXEC_SYNC, nullptr, nullptr, &result, "NOSUCH"),
            ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(shortBuffer, "NOS");
}

TEST_F(ExecTest, AsynchronousStartAnswersThePid) {
  Install("OS2/ECHOARGS.EXE", kEchoArgs);
  std::string block = ArgumentBlock("ECHOARGS", "async");
  RESULTCODES result;
  ASSERT_EQ(DosExecPgm(nullptr, 0, EXEC_ASYNC, block.c_str(), nullptr, &result, "ECHOARGS"), NO_ERROR);
  EXPECT_GT(result.codeTerminate, 0u);
  for (int i = 0; i < 1000 && prefix.ReadHostFile("args.txt") != "async\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(prefix.ReadHostFile("args.txt"), "async\n");
}

TEST_F(ExecTest, ScanEnvReadsTheEmulatedEnvironmentWithoutRegardToCase) {
  std::string value;
  ASSERT_EQ(DosScanEnv("path", &value), NO_ERROR);
  EXPECT_EQ(value, "C:\\OS2;C:\\");
  EXPECT_EQ(DosScanEnv("NOSUCHVAR", &value), ERROR_ENVVAR_NOT_FOUND);

  SystemState state = CurrentSystemState();
  state.environment["USER_INI"] = "C:\\OS2\\OS2.INI";
  ASSERT_EQ(UpdateSystemState(state), NO_ERROR);
  ASSERT_EQ(DosScanEnv("User_Ini", &value), NO_ERROR);
  EXPECT_EQ(value, "C:\\OS2\\OS2.INI");
}

}  // namespace
