/*
 * Brings up the running system: CONFIG.SYS is parsed into a ConfigSys and merged into the system
 * state, its RUN lines are executed, and install entries in the user profile become shell objects.
 * BootSystem drives that whole path and ends in StartShell, which the restart hook also enters
 * directly. A static object registers both hooks at load and keeps a provisioning hook set
 * earlier, so that it runs first. The order matters: the programs run need the new environment and
 * may change the profiles that the shell start then reads.
 */
#include "shell_start.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <fstream>
#include <sstream>

#include "dos/dos.h"
#include "dos/error_names.h"
#include "dos/paths.h"
#include "dos/prefix.h"
#include "dos/state.h"
#include "object_store.h"
#include "object_table.h"
#include "prf/prf.h"
#include "prf/shell_hook.h"
#include "setup_string.h"
#include "winobject_api.h"
#include "wpfolder.h"

namespace os2::wps {

namespace {

struct InstallEntry {
  std::string key;  // as stored, to remove it
  std::string title, className, location, setup;
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// Falls back to C when there is no current system. The result is never empty, so ExpandBootDrive
// can take its first character.
std::string BootRoot() {
  auto system = dos::CurrentSystem();
  return std::string(1, system ? system->bootDrive : 'C') + ":\\";
}

// "?:\" stands for the boot drive.
std::string ExpandBootDrive(std::string location) {
  // With boot drive D, "?:\Tools" becomes "D:\Tools"; a location such as "<WP_DESKTOP>" passes
  // through unchanged.
  if (location.size() >= 2 && location[0] == '?' && location[1] == ':') location[0] = BootRoot()[0];
  return location;
}

std::vector<InstallEntry> ReadInstallEntries() {
  std::vector<InstallEntry> entries;
  ULONG size = 0;
  // A null key asks for the list of key names: each ends in a NUL, and an empty name ends the
  // list, which is what stops the loop below.
  if (!PrfQueryProfileSize(HINI_USERPROFILE, kInstallObjectApp, nullptr, &size) || size == 0) return entries;
  std::string names(size, '\0');
  PrfQueryProfileData(HINI_USERPROFILE, kInstallObjectApp, nullptr, names.data(), &size);
  for (std::size_t at = 0; at < names.size() && names[at];) {
    std::string key = names.c_str() + at;
    at += key.size() + 1;
    // The title may hold ";": class and location are the last two fields.
    std::size_t second = key.rfind(';');
    // "A;B;WPFolder;<WP_DESKTOP>" gives the title "A;B", class "WPFolder" and location
    // "<WP_DESKTOP>". The test for 0 matters because second - 1 would wrap around and rfind would
    // find the same semicolon again.
    std::size_t first = second == std::string::npos || second == 0 ? std::string::npos : key.rfind(';', second - 1);
    // A key with fewer than two semicolons gets no entry, so InstallObjects neither creates nor
    // removes it.
    if (first == std::string::npos) continue;
    InstallEntry entry{key, key.substr(0, first), key.substr(first + 1, second - first - 1),
                       ExpandBootDrive(key.substr(second + 1)), {}};
    ULONG length = 0;
    if (PrfQueryProfileSize(HINI_USERPROFILE, kInstallObjectApp, key.c_str(), &length) && length) {
      entry.setup.assign(length, '\0');
      PrfQueryProfileData(HINI_USERPROFILE, kInstallObjectApp, key.c_str(), entry.setup.data(), &length);
      // The stored length may count a terminating NUL; cutting at the first one keeps it out of
      // text appended later, as CreateDesktop does.
      entry.setup.resize(std::strlen(entry.setup.c_str()));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool IsDesktopClass(const std::string& className) {
  M_WPObject* cls = FindShellClass(className);
  // somClassFromId builds nothing, so WPDesktop must already be published here. Classes derived
  // from it count as desktops too.
  SOMClass* desktop = SOMClassMgrObject ? SOMClassMgrObject->somClassFromId("WPDesktop") : nullptr;
  return cls && desktop && cls->somDescendedFrom(desktop);
}

// The desktop's directory, at the boot drive's root under its title; an
// existing directory of that name (a restored desktop) is taken as it is.
HOBJECT CreateDesktop(const InstallEntry& entry) {
  // When the ID already resolves, the entry's setup is applied to that desktop and no second
  // directory is made.
  if (HOBJECT existing = ObjectOfId("<WP_DESKTOP>")) {
    if (WPObject* desktop = WakeObject(existing)) desktop->wpSetup(entry.setup.c_str());
    return existing;
  }
  M_WPObject* cls = FindShellClass(entry.className);
  // Anything shorter than "C:\" cannot name a root. The title is appended directly below, so the
  // location must end in a backslash.
  std::string root = entry.location.size() >= 3 ? entry.location : BootRoot();
  std::string path = FreePathForTitle(entry.title, root, "");
  if (path.empty()) return 0;
  std::string wanted = path;
  dos::ResolvedPath where;
  if (dos::ResolvePath(root + entry.title, where) == NO_ERROR && where.exists && where.isDirectory)
    wanted = where.Os2Path();
  else if (DosCreateDir(path) != NO_ERROR)
    return 0;
  std::string setup = entry.setup;
  // The leading semicolon closes a last setting that has none: "ICONVIEW=FLOWED" becomes
  // "ICONVIEW=FLOWED;OBJECTID=<WP_DESKTOP>;".
  if (!FindSetupValue(setup, "OBJECTID")) setup += ";OBJECTID=<WP_DESKTOP>;";
  WPObject* desktop = AdoptPath(cls, wanted, entry.title, setup);
  if (!desktop) return 0;
  // A setup string with a different OBJECTID can leave <WP_DESKTOP> unresolved, so the ID is then
  // bound to the new handle explicitly.
  if (!ObjectOfId("<WP_DESKTOP>")) WriteObjectId("<WP_DESKTOP>", desktop->wpQueryHandle());
  return desktop->wpQueryHandle();
}

void Note(std::vector<std::string>* list, std::string line) {
  if (list) list->push_back(std::move(line));
}

// The report must not be null here; StartShell passes a scratch one when its caller gave none.
void InstallObjects(StartReport* report) {
  std::vector<InstallEntry> entries = ReadInstallEntries();
  if (entries.empty()) return;
  for (const InstallEntry& entry : entries) {
    if (!IsDesktopClass(entry.className)) continue;
    HOBJECT desktop = CreateDesktop(entry);
    Note(desktop ? &report->created : &report->failed, entry.key);
    break;
  }
  for (const InstallEntry& entry : entries) {
    if (IsDesktopClass(entry.className)) continue;
    HOBJECT object = WinCreateObject(entry.className.c_str(), entry.title.c_str(), entry.setup.c_str(),
                                     entry.location.c_str(), CO_UPDATEIFEXISTS);
    if (!object) std::fprintf(stderr, "shell: cannot create %s\n", entry.key.c_str());
    Note(object ? &report->created : &report->failed, entry.key);
  }
  // Null data deletes the key. This waits until both passes are over, so a start broken off
  // earlier still finds its entries.
  for (const InstallEntry& entry : entries)
    PrfWriteProfileData(HINI_USERPROFILE, kInstallObjectApp, entry.key.c_str(), nullptr, 0);
}

// --- CONFIG.SYS ---------------------------------------------------------------------------

struct ConfigSys {
  std::map<std::string, std::string> environment;
  std::string userProfile, systemProfile, libpath;
  std::vector<std::string> runLines;
};

APIRET ReadConfigSys(ConfigSys& config) {
  dos::ResolvedPath where;
  if (APIRET rc = dos::ResolvePath(BootRoot() + "CONFIG.SYS", where)) return rc;
  if (!where.exists) return ERROR_FILE_NOT_FOUND;
  std::ifstream in(where.host, std::ios::binary);
  if (!in) return ERROR_ACCESS_DENIED;
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary mode, so Trim also takes off the CR that getline leaves at the
    // end of a line.
    line = Trim(line);
    std::string upper = Upper(line);
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The prefix must stand at the start, so "REM SET A=1" matches no branch. Names are stored in
    // upper case, values keep their case and any further "=", and a repeated name keeps its last
    // value.
    if (upper.rfind("SET ", 0) == 0) {
      std::string name = Upper(Trim(line.substr(4, equals - 4)));
      std::string value = Trim(line.substr(equals + 1));
      if (name.empty()) continue;
      config.environment[name] = value;
      if (name == "USER_INI") config.userProfile = value;
      if (name == "SYSTEM_INI") config.systemProfile = value;
    } else if (Upper(Trim(line.substr(0, equals))) == "LIBPATH") {
      config.libpath = Trim(line.substr(equals + 1));
    } else if (Upper(Trim(line.substr(0, equals))) == "RUN") {
      config.runLines.push_back(Trim(line.substr(equals + 1)));
    }
  }
  return NO_ERROR;
}

// "PROGRAM arguments" through DosExecPgm, waiting for it.
void RunLine(const std::string& line, StartReport* report) {
  std::size_t blank = line.find_first_of(" \t");
  std::string program = line.substr(0, blank);
  std::string arguments = blank == std::string::npos ? "" : Trim(line.substr(blank));
  // DosExecPgm takes the program name, a NUL, the arguments and two NULs: "XCOPY A B" becomes
  // "XCOPY\0A B\0\0".
  std::string block = program + '\0' + arguments + '\0' + '\0';
  char failure[CCHMAXPATH] = {};
  RESULTCODES result;
  APIRET rc = DosExecPgm(failure, sizeof failure, EXEC_SYNC, block.data(), nullptr, &result, program);
  // The result structure is not initialised, so its exit code is read only when the call
  // succeeded.
  std::string outcome = rc ? dos::DescribeError(rc) : "exit " + std::to_string(result.codeResult);
  if (rc) std::fprintf(stderr, "boot: RUN=%s: %s\n", line.c_str(), outcome.c_str());
  Note(report ? &report->ran : nullptr, line + ": " + outcome);
}

BOOL RestartHook() { return StartShell(nullptr); }

dos::ProvisionHook previousProvisioning = nullptr;

APIRET ProvisionAndBoot(const std::filesystem::path& prefix) {
  // The boot is tried even when the earlier hook failed, but that hook's error is the one
  // returned.
  APIRET rc = previousProvisioning ? previousProvisioning(prefix) : NO_ERROR;
  APIRET boot = BootSystem(nullptr);
  return rc ? rc : boot;
}

struct RegisterAtLoad {
  RegisterAtLoad() { RegisterShellStart(); }
} registerAtLoad;

}  // namespace

BOOL StartShell(StartReport* report) {
  StartReport scratch;
  if (!report) report = &scratch;
  // Cached objects go first, so that the install step does not meet objects woken from another
  // pair.
  DropObjectCache();
  if (!ShellAvailable()) return FALSE;
  InstallObjects(report);
  // A pair without a desktop still runs (OS/2 shows an empty screen and
  // lets the user switch again); only a shell that is down fails the start.
  return TRUE;
}

APIRET BootSystem(StartReport* report) {
  ConfigSys config;
  if (APIRET rc = ReadConfigSys(config)) return rc;
  // Starting from the current state keeps the profiles and module path that CONFIG.SYS does not
  // name; the environment is replaced as a whole.
  dos::SystemState state = dos::CurrentSystemState();
  state.environment = config.environment;
  if (!config.userProfile.empty()) state.userProfile = config.userProfile;
  if (!config.systemProfile.empty()) state.systemProfile = config.systemProfile;
  if (!config.libpath.empty()) state.libpath = config.libpath;
  // This must precede the RUN lines, whose programs start with the new state. An error here ends
  // the boot before any of them runs.
  if (APIRET rc = dos::UpdateSystemState(state)) return rc;
  for (const std::string& line : config.runLines) RunLine(line, report);
  StartShell(report);
  return NO_ERROR;
}

void RegisterShellStart() {
  prf::SetShellRestartHook(&RestartHook);
  dos::ProvisionHook current = dos::CurrentProvisionHook();
  // Without this test a second call would store ProvisionAndBoot as its own predecessor, and it
  // would then call itself without end.
  if (current == &ProvisionAndBoot) return;
  previousProvisioning = current;
  dos::SetProvisionHook(&ProvisionAndBoot);
}

}  // namespace os2::wps
