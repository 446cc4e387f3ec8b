#include "provision.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "atomic_file.h"
#include "errors.h"
#include "os2err.h"
#include "paths.h"
#include "prefix.h"

namespace os2::dos {
namespace fs = std::filesystem;

// --- The default system files ---------------------------------------------------
// Written as templates with '\n' line ends; "%B" stands for the boot drive
// letter, "%N" for the country number, "%P" for the code pages.

static constexpr std::string_view kConfigSys = R"(IFS=%B:\OS2\HPFS.IFS /CACHE:2048 /CRECL:64 /AUTOCHECK:%B
BUFFERS=90
IOPL=YES
DISKCACHE=D,LW
MAXWAIT=3
MEMMAN=SWAP,PROTECT
SWAPPATH=%B:\OS2\SYSTEM 2048 4096
THREADS=512
PRIORITY_DISK_IO=YES
FILES=20
PROTSHELL=%B:\OS2\PMSHELL.EXE
SET USER_INI=%B:\OS2\OS2.INI
SET SYSTEM_INI=%B:\OS2\OS2SYS.INI
SET OS2_SHELL=%B:\OS2\CMD.EXE
SET AUTOSTART=PROGRAMS,TASKLIST,FOLDERS
SET RUNWORKPLACE=%B:\OS2\PMSHELL.EXE
SET COMSPEC=%B:\OS2\CMD.EXE
LIBPATH=.;%B:\OS2\DLL;%B:\
SET PATH=%B:\OS2;%B:\
SET DPATH=%B:\OS2;%B:\
SET PROMPT=$i[$p]
SET HELP=%B:\OS2\HELP
SET KEYS=ON
COUNTRY=%N,%B:\OS2\SYSTEM\COUNTRY.SYS
CODEPAGE=%P
DEVINFO=KBD,US,%B:\OS2\KEYBOARD.DCP
DEVINFO=SCR,VGA,%B:\OS2\VIOTBL.DCP
BASEDEV=IBMKBD.SYS
BASEDEV=OS2DASD.DMD
)";

static constexpr std::string_view kAutoexecBat = R"(@ECHO OFF
PROMPT $p$g
PATH %B:\OS2;%B:\
SET TMP=%B:\
)";

// The user profile of a new desktop. The first block holds the desktop
// (first, so it exists before anything is put in it) and the settings a
// new profile starts with; the second holds the default objects, in an
// order that makes every folder before its contents. Keeping the objects
// out of the first block lets a desktop resource file built from this one
// replace them all and keep the rest.
static constexpr std::string_view kIniRc = R"(CODEPAGE 850

STRINGTABLE REPLACEMODE
BEGIN
  "PM_InstallObject" "Desktop;WPDesktop;?:\\" "OBJECTID=<WP_DESKTOP>"
  "PM_ControlPanel" "LogoDisplayTime" "-1"
  "PM_ControlPanel" "Beep" "1"
  "PM_ControlPanel" "CursorBlinkRate" "530"
  "PM_ControlPanel" "DoubleClickRate" "500"
  "PM_ControlPanel" "MenuShowDelay" "0"
  "PM_Lockup" "LockupOnStartup" "0"
  "PM_Lockup" "AutoLockupMinutes" "0"
  "PM_Lockup" "MinimizeOnLockup" "1"
  "PM_SystemFonts" "DefaultFont" "10.System Proportional"
  "PM_SystemFonts" "WindowText" "10.System Proportional"
  "PM_SystemFonts" "IconText" "9.WarpSans"
  "PM_SystemFonts" "MenuText" "9.WarpSans Bold"
  "PM_Colors" "Background" "204 204 204"
  "PM_Colors" "ActiveTitle" "0 0 128"
  "PM_Colors" "InactiveTitle" "128 128 128"
END

STRINGTABLE REPLACEMODE
BEGIN
  "PM_InstallObject" "System;WPFolder;<WP_DESKTOP>" "ICONVIEW=NONGRID,NORMAL;ALWAYSSORT=YES;OBJECTID=<WP_OS2SYS>;"
  "PM_InstallObject" "Drives;WPDrives;<WP_OS2SYS>" "NODELETE=YES;OBJECTID=<WP_DRIVES>;"
  "PM_InstallObject" "System Setup;WPFolder;<WP_OS2SYS>" "ICONVIEW=NONGRID,NORMAL;OBJECTID=<WP_CONFIG>;"
  "PM_InstallObject" "Command Prompts;WPFolder;<WP_OS2SYS>" "OBJECTID=<WP_PROMPTS>;"
  "PM_InstallObject" "OS/2 Full Screen;WPProgram;<WP_PROMPTS>" "EXENAME=%B:\\OS2\\CMD.EXE;PROGTYPE=FULLSCREEN;OBJECTID=<WP_OS2FS>;"
  "PM_InstallObject" "Templates;WPFolder;<WP_DESKTOP>" "ICONVIEW=NONGRID,NORMAL;OBJECTID=<WP_TEMPS>;"
  "PM_InstallObject" "Programs;WPFolder;<WP_DESKTOP>" "ICONVIEW=FLOWED,NORMAL;OBJECTID=<WP_PROGRAMS>;"
  "PM_InstallObject" "OS/2 Window;WPProgram;<WP_PROGRAMS>" "EXENAME=%B:\\OS2\\CMD.EXE;PROGTYPE=WINDOWABLEVIO;OBJECTID=<WP_OS2WIN>;"
  "PM_InstallObject" "System Editor;WPProgram;<WP_PROGRAMS>" "EXENAME=%B:\\OS2\\E.EXE;PROGTYPE=PM;ASSOCFILTER=*.TXT,*.DOC;OBJECTID=<WP_SYSED>;"
  "PM_InstallObject" "Network;WPNetwork;<WP_DESKTOP>" "OBJECTID=<WP_NETWORK>;"
END
)";

// The system profile: printing, fonts and display, as a fresh system has.
static constexpr std::string_view kIniSysRc = R"(CODEPAGE 850

STRINGTABLE REPLACEMODE
BEGIN
  "PM_SPOOLER" "DIR" "%B:\\SPOOL;"
  "PM_SPOOLER" "QUEUE" "LPT1Q;"
  "PM_SPOOLER" "PRINTER" "PRINTER1;"
  "PM_SPOOLER_PRINTER" "PRINTER1" "LPT1;IBMNULL.IBMNULL;LPT1Q;;"
  "PM_SPOOLER_QUEUE" "LPT1Q" "Printer Queue;;;PMPRINT;IBMNULL.IBMNULL;"
  "PM_SPOOLER_PORT" "LPT1" "PMDD;"
  "PM_Fonts" "COURIER" "%B:\\OS2\\DLL\\COURIER.FON"
  "PM_Fonts" "HELV" "%B:\\OS2\\DLL\\HELV.FON"
  "PM_Fonts" "TIMES" "%B:\\OS2\\DLL\\TIMES.FON"
  "PM_Fonts" "WARPSANS" "%B:\\OS2\\DLL\\WARPSANS.FON"
  "PM_DISPLAYDRIVERS" "CURRENTDRIVER" "GENGRADD"
  "PM_DISPLAYDRIVERS" "DEFAULTDRIVER" "GENGRADD"
END
)";

// The system programs on C:\OS2 and the tools they hand over to.
struct Launcher {
  const char* name;  // on C:\OS2
  const char* tool;  // in ToolDirectory()
};
static constexpr Launcher kLaunchers[] = {
    {"MAKEINI.EXE", "makeini"},
    {"XCOPY.EXE", "xcopy"},
    {"E.EXE", "e"},        // the System Editor
    {"VIEW.EXE", "view"},  // the book viewer
};

static std::string Expand(std::string_view text, const SystemConfig& config) {
  const std::string boot(1, config.bootDrive);
  const std::string codepages = config.codepage == 437 ? "437,850" : std::to_string(config.codepage) + ",437";
  char country[8];
  std::snprintf(country, sizeof country, "%03u", static_cast<unsigned>(config.country.country % 1000));
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      switch (text[i + 1]) {
        case 'B': out += boot; ++i; continue;
        case 'N': out += country; ++i; continue;
        case 'P': out += codepages; ++i; continue;
        default: break;
      }
    }
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

// --- Tools ----------------------------------------------------------------------

static bool IsExecutableFile(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

fs::path ToolDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && IsExecutableFile(self.parent_path() / "os2ctl")) return self.parent_path();
  if (const char* dir = std::getenv("WENDARO_BIN_DIR"); dir && *dir) return fs::absolute(dir, ec);
  // Neither: the running program's folder is the best guess left.
  return ec ? fs::path() : self.parent_path();
}

// A path as one word of a shell command line: in single quotes, each quote
// inside written as '\''.
static std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string LauncherScript(const fs::path& program) {
  return "#!/bin/sh\nexec " + ShellQuoted(program.string()) + " \"$@\"\n";
}

// --- Host files that are made once ------------------------------------------------

class Provisioner {
 public:
  Provisioner(const SystemConfig& config, const DriveConfig& boot, std::vector<std::string>* made)
      : config_(config), boot_(boot), made_(made) {}

  APIRET Run() {
    if (APIRET rc = MakeDirectory("OS2")) return rc;
    if (APIRET rc = MakeDirectory("OS2\\DLL")) return rc;
    if (APIRET rc = MakeDirectory("OS2\\HELP")) return rc;
    if (APIRET rc = MakeDirectory("OS2\\SYSTEM")) return rc;
    if (APIRET rc = MakeTextFile("CONFIG.SYS", kConfigSys)) return rc;
    if (APIRET rc = MakeTextFile("AUTOEXEC.BAT", kAutoexecBat)) return rc;
    if (APIRET rc = MakeTextFile("OS2\\INI.RC", kIniRc)) return rc;
    if (APIRET rc = MakeTextFile("OS2\\INISYS.RC", kIniSysRc)) return rc;
    const fs::path toolDir = ToolDirectory();
    for (const Launcher& launcher : kLaunchers) {
      std::string name = std::string("OS2\\") + launcher.name;
      if (APIRET rc = MakeFile(name, LauncherScript(toolDir / launcher.tool), 0755)) return rc;
    }
    return NO_ERROR;
  }

 private:
  // The host path of a path below the boot drive's root ("OS2\\DLL"); each
  // component found as the layer would find it (case ignored), a new one
  // named as the drive's file system stores it.
  fs::path HostPath(std::string_view relative) const {
    fs::path host = boot_.hostDir;
    size_t start = 0;
    while (start <= relative.size()) {
      size_t end = relative.find('\\', start);
      if (end == std::string_view::npos) end = relative.size();
      host = HostChild(host, relative.substr(start, end - start));
      start = end + 1;
    }
    return host;
  }

  fs::path HostChild(const fs::path& dir, std::string_view name) const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      std::string found = entry.path().filename().string();
      if (NamesEqual(found, name)) return entry.path();
    }
    return dir / (boot_.KeepsLongNames() ? std::string(name) : UpperName(name));
  }

  std::string Os2Name(std::string_view relative) const {
    return std::string(1, config_.bootDrive) + ":\\" + std::string(relative);
  }

  void Note(std::string line) {
    if (made_) made_->push_back(std::move(line));
  }

  APIRET MakeDirectory(std::string_view relative) {
    fs::path host = HostPath(relative);
    std::error_code ec;
    if (fs::is_directory(host, ec)) return NO_ERROR;
    if (::mkdir(host.c_str(), 0777) != 0) return LastHostError();
    Note(Os2Name(relative));
    return NO_ERROR;
  }

  APIRET MakeTextFile(std::string_view relative, std::string_view text) {
    return MakeFile(relative, Expand(text, config_), 0644);
  }

  // Writes the file only when nothing has that name yet. The contents go to
  // a hidden temporary first and are linked into place, which fails rather
  // than replacing a file another process made meanwhile.
  APIRET MakeFile(std::string_view relative, const std::string& contents, mode_t mode) {
    fs::path host = HostPath(relative);
    struct stat info {};
    if (::lstat(host.c_str(), &info) == 0) return NO_ERROR;
    fs::path temporary = host;
    temporary += ":new";
    APIRET rc = WriteHostFileAtomically(temporary, std::as_bytes(std::span(contents.data(), contents.size())));
    if (rc == NO_ERROR && ::chmod(temporary.c_str(), mode) != 0) rc = LastHostError();
    bool linked = false;
    if (rc == NO_ERROR) {
      linked = ::link(temporary.c_str(), host.c_str()) == 0;
      if (!linked && errno != EEXIST) rc = LastHostError();
    }
    ::unlink(temporary.c_str());
    if (linked) Note(Os2Name(relative));
    return rc;
  }

  const SystemConfig& config_;
  const DriveConfig& boot_;
  std::vector<std::string>* made_;
};

// --- Prefix -------------------------------------------------------------------------

static APIRET LoadOrMakeSystemConfig(const fs::path& prefix, SystemConfig& config,
                                     std::vector<std::string>* made) {
  std::error_code ec;
  if (fs::exists(SystemConfigPath(prefix), ec)) return LoadSystemConfig(prefix, config);
  config = DefaultSystemConfig(prefix);
  if (APIRET rc = SaveSystemConfig(prefix, config)) return rc;
  if (made) made->push_back(SystemConfigPath(prefix).string());
  return NO_ERROR;
}

static APIRET MakeDriveFolders(const SystemConfig& config, std::vector<std::string>* made) {
  for (const auto& [letter, drive] : config.drives) {
    std::error_code ec;
    if (fs::is_directory(drive.hostDir, ec)) continue;
    fs::create_directories(drive.hostDir, ec);
    if (ec) return ErrorFromErrno(ec.value());
    if (made)
      made->push_back(std::string("drive ") + letter + ": " + drive.hostDir.string() + " " +
                      FileSystemName(drive.type));
  }
  return NO_ERROR;
}

APIRET ProvisionPrefix(const fs::path& prefix, std::vector<std::string>* made) {
  std::error_code ec;
  if (!fs::is_directory(prefix, ec)) {
    fs::create_directories(prefix, ec);
    if (ec) return ErrorFromErrno(ec.value());
    if (made) made->push_back("prefix " + prefix.string());
  }
  SystemConfig config;
  if (APIRET rc = LoadOrMakeSystemConfig(prefix, config, made)) return rc;
  if (APIRET rc = MakeDriveFolders(config, made)) return rc;
  const DriveConfig* boot = config.Drive(config.bootDrive);
  if (!boot) return ERROR_INVALID_DRIVE;
  return Provisioner(config, *boot, made).Run();
}

APIRET ProvisionSystem(const fs::path& prefix, std::vector<std::string>* made) {
  const fs::path absolute = fs::absolute(prefix);
  if (APIRET rc = ProvisionPrefix(absolute, made)) return rc;
  ::setenv("OS2_PREFIX", absolute.c_str(), 1);
  ReloadSystem();
  ResetCurrentDirectories();
  ProvisionHook hook = CurrentProvisionHook();
  return hook ? hook(absolute) : NO_ERROR;
}

}  // namespace os2::dos
