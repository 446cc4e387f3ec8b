// Running the built programs as a user does: a separate process on the test
// prefix (OS2_PREFIX is inherited), its exit code and everything it wrote
// to stdout and stderr.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace wddesk::test {

struct ProgramResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  ProgramResult result;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, got);
  close(pipeEnds[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

inline ProgramResult RunWddesk(const std::vector<std::string>& arguments) {
  return RunProgram(WDDESK_PROGRAM, arguments);
}

inline ProgramResult RunOs2ctl(const std::vector<std::string>& arguments) {
  return RunProgram(OS2CTL_PROGRAM, arguments);
}

}  // namespace wddesk::test
