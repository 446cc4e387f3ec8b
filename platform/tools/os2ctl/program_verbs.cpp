// Starting programs of the emulated system, as its command line does.
#include <cstdio>
#include <string>
#include <vector>

#include "dos/command_line.h"
#include "dos/dos.h"
#include "verbs.h"

namespace os2ctl {

// One word of an OS/2 command line: as it is, unless blanks, tabs or
// quotes (or nothing) need quotes around it.
static std::string CommandLineWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
  return os2::dos::QuotedArgument(word);
}

// The program's own exit code; 1 when it cannot start; 128 + the signal
// that ended it.
static int Run(const std::string& program, const std::vector<std::string>& words) {
  std::string block = program + '\0';
  for (size_t i = 0; i < words.size(); ++i) block += (i ? " " : "") + CommandLineWord(Os2Word(words[i]));
  block += std::string(2, '\0');
  char failure[CCHMAXPATH] = {};
  RESULTCODES result{};
  std::fflush(stdout);
  if (APIRET rc = DosExecPgm(failure, sizeof failure, EXEC_SYNC, block.data(), nullptr, &result, program))
    return MissingOs2(*failure ? failure : program, ErrorText(rc));
  if (result.codeTerminate == TC_EXIT) return static_cast<int>(result.codeResult);
  std::fprintf(stderr, "os2ctl: %s: ended by signal %lu\n", ForTerminal(program).c_str(),
               static_cast<unsigned long>(result.codeResult));
  return 128 + static_cast<int>(result.codeResult);
}

void AddProgramVerbs(CLI::App& app) {
  static std::string program;
  CLI::App* run = AddVerb(app, "run", "PROGRAM [ARGUMENTS ...]",
                          "start a program of the emulated system (E.EXE, VIEW.EXE, MAKEINI ...) and wait for "
                          "it; its exit code is os2ctl's, 1 when it cannot start");
  InCodePage(run->add_option("PROGRAM", program, "an OS/2 path, or a name found in the current directory "
                                                 "and on the emulated PATH (.EXE, .COM, .CMD tried)")
                 ->required());
  // Everything after the program is its own, options included.
  run->prefix_command();
  OnRun(run, [run] { return Run(program, run->remaining()); });
}

}  // namespace os2ctl
