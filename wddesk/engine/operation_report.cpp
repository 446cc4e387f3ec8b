#include "operation_report.h"

#include <string>

#include "progress.h"

namespace wddesk {

// Each "%s" or "%d" takes the next argument; a field without one stays.
static std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  std::string line;
  auto next = arguments.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const bool field = pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd');
    if (field && next != arguments.end()) {
      line += *next++;
      ++i;
      continue;
    }
    line += pattern[i];
  }
  return line;
}

void Report(HAB hab, StringId id, std::initializer_list<std::string_view> arguments) {
  const std::optional<std::string_view> text = WddeskString(id);
  if (!text || arguments.size() == 0) {
    ReportProgress(hab, std::nullopt, id);  // an unknown id sounds the alarm there
    return;
  }
  ReportProgress(hab, Format(*text, arguments), id);
}

void ReportError(HAB hab, APIRET code, ULONG place) {
  Report(hab, kStrErrorOnLine, {std::to_string(code), std::to_string(place)});
}

}  // namespace wddesk
