/*
 * Turns the argument list into a CommandLine and derives from it how the program runs.
 * ParseCommandLine looks for every switch in each argument, so one argument may set several
 * fields, and a later value replaces an earlier one. ChooseMode ranks the fields, and ShowsLogo
 * builds on its answer, so both need the finished CommandLine.
 */
#include "command_line.h"

#include <algorithm>

#include "dos/paths.h"
#include "install_paths.h"

namespace wdsetup {
namespace {

// The value after the first "=" behind the switch, when the switch occurs.
void TakeValue(const std::string& argument, std::string_view name, std::optional<std::string>& value) {
  const size_t at = argument.find(name);
  if (at == std::string::npos) return;
  // The search starts behind the switch, so an earlier "=" does not count: in "X=1/S=A:\" the
  // switch is at 3, the search starts at 5 and the value is "A:\".
  const size_t equals = argument.find('=', at + name.size());
  if (equals == std::string::npos) return;
  const std::string_view rest = std::string_view(argument).substr(equals + 1);
  value = std::string(rest.substr(0, std::min(rest.size(), kDirectoryLimit)));
}

bool Holds(const std::string& argument, std::string_view name) { return argument.find(name) != std::string::npos; }

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  for (std::string_view raw : arguments) {
    const std::string argument = os2::dos::UpperName(raw);
    TakeValue(argument, "/S", line.source);
    TakeValue(argument, "/T", line.target);
    TakeValue(argument, "/L", line.logFile);
    const bool hadResponseFile = line.responseFile.has_value();
    TakeValue(argument, "/RSP", line.responseFile);
    if (line.responseFile && !hadResponseFile) line.noPrompt = line.noLogo = true;
    if (Holds(argument, "/NOLOGO")) line.noLogo = true;
    if (Holds(argument, "/REMOVE")) line.remove = true;
    if (Holds(argument, "/NOPROMPT")) line.noPrompt = true;
  }
  return line;
}

// Removal wins over a source and target given with it. With just one of /S and /T the answer is
// OptionsDialog, even under /NOPROMPT.
RunMode ChooseMode(const CommandLine& line) {
  if (line.remove) return line.noPrompt ? RunMode::UnattendedRemoval : RunMode::Removal;
  if (line.source && line.target) return line.noPrompt ? RunMode::UnattendedInstall : RunMode::Install;
  return RunMode::OptionsDialog;
}

bool IsUnattended(RunMode mode) { return mode == RunMode::UnattendedRemoval || mode == RunMode::UnattendedInstall; }

// /NOPROMPT alone does not hide the logo, because the mode is then OptionsDialog.
bool ShowsLogo(const CommandLine& line) { return !line.noLogo && !IsUnattended(ChooseMode(line)); }

}  // namespace wdsetup
