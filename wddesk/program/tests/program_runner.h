// Running the built programs as a user does: a separate process on the test
// prefix (OS2_PREFIX is inherited), its exit code and everything it wrote
// to stdout and stderr.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace wddesk::test {

struct ProgramResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together, in the order written
  std::string standardOutput;
  std::string standardError;
};

inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  int out[2], err[2];
  if (pipe(out) != 0) return {};
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // Both streams are drained as they come, so their interleaving is kept
  // in `output` as far as the child's writes allow.
  ProgramResult result;
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* targets[2] = {&result.standardOutput, &result.standardError};
  int open = 2;
  char buffer[4096];
  while (open > 0 && poll(streams, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(streams[i].fd);
        streams[i].fd = -1;
        --open;
        continue;
      }
      targets[i]->append(buffer, got);
      result.output.append(buffer, got);
    }
  }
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
