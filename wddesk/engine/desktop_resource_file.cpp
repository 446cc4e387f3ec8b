#include "desktop_resource_file.h"

#include <new>

#include "dos/os2err.h"
#include "file_utilities.h"
#include "operation_report.h"
#include "path_names.h"
#include "settings/workplace_settings.h"
#include "text_file.h"

namespace wddesk {
namespace {

bool IsDesktopEntry(std::string_view line) {
  return line.find("PM_InstallObject") != std::string_view::npos && line.find("WPDesktop") != std::string_view::npos;
}

// Text inside one of the script's quoted strings.
std::string EscapedForScript(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::string DesktopEntryLine(std::string_view desktopDirectory) {
  return "  \"PM_InstallObject\" \"" + EscapedForScript(SplitPath(desktopDirectory).fileName) +
         ";WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\"";
}

std::string MakeDesktopResourceText(std::string_view userResourceText, std::string_view desktopDirectory) {
  const std::string desktopLine = DesktopEntryLine(desktopDirectory);
  std::string text;
  text.reserve(userResourceText.size() + desktopLine.size());
  for (std::string_view line : SplitLines(userResourceText)) {
    text += IsDesktopEntry(line) ? std::string_view(desktopLine) : line;
    text += kLineEnd;
  }
  return text;
}

APIRET WriteDesktopResourceFile(std::string_view userResourceFile, std::string_view desktopDirectory) {
  try {
    WorkplaceSettings& settings = TheWorkplaceSettings();
    const std::string target = OnBootDrive(kDesktopResourceFileName);
    Report(settings.OperationAnchor(), kStrUpdating, {target});
    std::string source;
    if (ReadTextFile(userResourceFile, source) != NO_ERROR) return ERROR_ACCESS_DENIED;
    DeleteFiles(target);  // whatever attributes an old copy was left with
    if (CreateTextFile(target, MakeDesktopResourceText(source, desktopDirectory)) != NO_ERROR)
      return ERROR_ACCESS_DENIED;
    settings.SetUserResourceFile(target);
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace wddesk
