// WDOBJED's command line. Each argument is compared in upper case and a
// switch is found wherever its text occurs in it: /NOLOGO; /RUN, with an
// optional file after ":" or "="; /HOME and /LOG, whose value is the rest
// of the argument after an optional ":" or "=" (an empty /LOG value means
// WDOBJED.LOG). Switch values are the upper-case copy; an argument not
// beginning with "/" names the file as it stands, the last one winning.
// Every value is cut at 259 characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wdobjed {

struct CommandLine {
  bool noLogo = false;
  bool run = false;
  std::string file;
  std::string homeLocation;
  bool log = false;
  std::string logFile;  // with log: the name given, else the default
};

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

}  // namespace wdobjed
