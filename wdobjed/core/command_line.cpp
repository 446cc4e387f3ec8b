#include "command_line.h"

#include <cctype>

#include "messages.h"
#include "run_session.h"

namespace wdobjed {

namespace {

std::string Cut(std::string_view text) { return std::string(text.substr(0, kMaxPathLength)); }

std::string UpperCopy(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The text after the switch and an optional ":" or "=".
std::string_view ValueAfter(std::string_view upper, size_t at, std::string_view name) {
  std::string_view value = upper.substr(at + name.size());
  if (!value.empty() && (value.front() == ':' || value.front() == '=')) value.remove_prefix(1);
  return value;
}

void ApplyArgument(std::string_view argument, CommandLine& line) {
  const std::string upper = UpperCopy(argument);
  if (upper.find("/NOLOGO") != std::string::npos) {
    line.noLogo = true;
  } else if (size_t at = upper.find("/RUN"); at != std::string::npos) {
    line.run = true;
    const std::string_view rest = std::string_view(upper).substr(at + 4);
    if (!rest.empty() && (rest.front() == ':' || rest.front() == '=')) line.file = Cut(rest.substr(1));
  } else if (size_t at = upper.find("/HOME"); at != std::string::npos) {
    line.homeLocation = Cut(ValueAfter(upper, at, "/HOME"));
  } else if (size_t at = upper.find("/LOG"); at != std::string::npos) {
    line.log = true;
    line.logFile = Cut(ValueAfter(upper, at, "/LOG"));
  } else if (!argument.empty() && argument.front() != '/') {
    line.file = Cut(argument);
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  for (std::string_view argument : arguments) ApplyArgument(argument, line);
  if (line.log && line.logFile.empty()) line.logFile = std::string(LoadString(kDefaultLogName));
  return line;
}

}  // namespace wdobjed
