// WDSETUP's command line. Each argument is compared in upper case and a
// switch is recognised wherever its text occurs in it; a value is what
// follows the first "=" behind the switch, cut at 259 characters. A
// switch that wants a value and has no "=" behind it is ignored.
//
//   /S=path     source directory        /T=path    target directory
//   /L=path     log file                /RSP=path  response file (implies
//   /NOLOGO     no logo                            /NOPROMPT and /NOLOGO)
//   /REMOVE     remove instead          /NOPROMPT  no window
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wdsetup {

struct CommandLine {
  std::optional<std::string> source;
  std::optional<std::string> target;
  std::optional<std::string> logFile;
  std::optional<std::string> responseFile;
  bool noLogo = false;
  bool remove = false;
  bool noPrompt = false;
};

CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

enum class RunMode {
  UnattendedRemoval,  // /REMOVE /NOPROMPT
  Removal,            // /REMOVE: the progress window
  UnattendedInstall,  // /S /T /NOPROMPT
  Install,            // /S /T: the progress window
  OptionsDialog       // anything else
};
RunMode ChooseMode(const CommandLine& line);
bool IsUnattended(RunMode mode);
bool ShowsLogo(const CommandLine& line);

}  // namespace wdsetup
