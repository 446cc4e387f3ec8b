#include "switch_icon.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/program_file.h"
#include "dos/dos.h"
#include "dos/paths.h"
#include "dos/provision.h"
#include "engine/path_names.h"
#include "wps/winobject_api.h"

namespace wddesk::windows {

namespace fs = std::filesystem;

namespace {

// An installed WDDESK.EXE is a launcher that names itself.
fs::path OwnExecutable() { return common::ProgramFile("WDDESK_PROGRAM_FILE"); }

// \OS2\WDDESK.EXE on the boot drive: a launcher script handing its
// arguments to this executable.
std::string BootDriveLauncher(const fs::path& executable) {
  const std::string path = std::string(1, os2::dos::BootDriveLetter()) + ":\\OS2\\WDDESK.EXE";
  if (PathExists(path)) return path;
  os2::dos::ResolvedPath resolved;
  if (os2::dos::ResolvePath(path, resolved) != NO_ERROR) return {};
  const fs::path host = resolved.host;
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << os2::dos::LauncherScript(executable);
    if (!out) return {};
  }
  ::chmod(host.c_str(), 0755);
  os2::dos::NoteHostEntryAdded(host);
  return path;
}

}  // namespace

std::string SwitchProgramPath() {
  const fs::path executable = OwnExecutable();
  if (executable.empty()) return {};
  if (std::string own = os2::dos::Os2PathOfHost(executable); !own.empty()) return own;
  return BootDriveLauncher(executable);
}

std::string SwitchIconSetup(std::string_view program, const OnlineWorkplace& workplace) {
  const PathParts parts = SplitPath(program);
  const std::string icon = parts.directory + "DESKTOP.ICO";
  return "EXENAME=" + std::string(program) + ";PARAMETERS=/SWITCH /USR=" + workplace.userProfile +
         " /SYS=" + workplace.systemProfile + " /NOPROMPT /KEEPCONFIG;ICONFILE=" + icon + ";";
}

BOOL CreateSwitchIconObject(std::string_view name, const OnlineWorkplace& workplace) {
  const std::string program = SwitchProgramPath();
  if (program.empty()) return FALSE;
  const std::string setup = SwitchIconSetup(program, workplace);
  const std::string title(name);
  return WinCreateObject("WPProgram", title.c_str(), setup.c_str(), "<WP_DESKTOP>", CO_UPDATEIFEXISTS) != 0;
}

}  // namespace wddesk::windows
