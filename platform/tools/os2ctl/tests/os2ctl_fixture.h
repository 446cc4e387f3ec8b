// os2ctl run as a user runs it: a separate process on the prefix in
// OS2_PREFIX, judged by its exit code and what it prints.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_prefix.h"

namespace os2ctl_test {

namespace fs = std::filesystem;

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class Os2ctlTest : public os2::test::PrefixTest {
 protected:
  // Runs os2ctl with the given words, in `cwd` when given.
  Result Run(const std::vector<std::string>& words, const fs::path& cwd = {}) {
    return RunProgram(OS2CTL_PATH, words, cwd);
  }
  // Another program of the build (makeini, xcopy) beside os2ctl.
  Result RunTool(const char* tool, const std::vector<std::string>& words) {
    return RunProgram(fs::path(OS2CTL_PATH).parent_path() / tool, words, {});
  }

  Result RunProgram(const fs::path& program, const std::vector<std::string>& words, const fs::path& cwd) {
    const fs::path outFile = prefix.dir() / "os2ctl.out", errFile = prefix.dir() / "os2ctl.err";
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> pointers;
    for (std::string& word : argv) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
      if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    Result result;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = prefix.ReadHostFile("os2ctl.out");
    result.err = prefix.ReadHostFile("os2ctl.err");
    return result;
  }

  // Points OS2_PREFIX elsewhere for this test (the fixture restores it).
  void UsePrefix(const fs::path& dir) { ::setenv("OS2_PREFIX", dir.c_str(), 1); }

  static bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
  }
};

}  // namespace os2ctl_test
