// Starting programs and the emulated environment. A program of the emulated
// system is a host executable on an emulated drive (a binary, or a launcher
// script with a #! line); it gets an argument vector split the way the OS/2
// C runtime splits a command line, so no shell ever reads the text.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "dos.h"
#include "errors.h"
#include "paths.h"
#include "prefix.h"
#include "state.h"

extern char** environ;

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

// Host variables a child keeps from this process, so that host programs
// (shells, Qt, sanitizers) work; they win over emulated ones of that name.
constexpr std::string_view kHostVariables[] = {
    "PATH",          "HOME",           "USER",         "LOGNAME",
    "SHELL",         "LANG",           "LANGUAGE",     "TZ",
    "TMPDIR",        "TERM",           "DISPLAY",      "WAYLAND_DISPLAY",
    "XAUTHORITY",    "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
    "XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS", "LD_LIBRARY_PATH",
    "ASAN_OPTIONS",  "UBSAN_OPTIONS",  "LSAN_OPTIONS",
};
constexpr std::string_view kHostVariablePrefixes[] = {"LC_", "QT_"};

void CopyBounded(char* out, LONG capacity, std::string_view text) {
  if (!out || capacity <= 0) return;
  size_t length = std::min(text.size(), static_cast<size_t>(capacity) - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// --- Finding the program ---------------------------------------------------------

bool IsPathForm(std::string_view name) {
  return (name.size() >= 2 && name[1] == ':') || name.find_first_of("\\/") != std::string_view::npos;
}

bool HasExtension(std::string_view name) {
  size_t start = name.find_last_of("\\/:");
  std::string_view last = start == std::string_view::npos ? name : name.substr(start + 1);
  return last.find('.') != std::string_view::npos;
}

std::vector<std::string> NameCandidates(std::string_view name) {
  if (HasExtension(name)) return {std::string(name)};
  std::vector<std::string> names;
  for (const char* extension : {".EXE", ".COM", ".CMD"}) names.push_back(std::string(name) + extension);
  return names;
}

bool IsExistingFile(std::string_view os2Path, ResolvedPath& found) {
  return ResolvePath(os2Path, found) == NO_ERROR && found.exists && !found.isDirectory;
}

std::string EnvironmentValue(const SystemState& state, std::string_view name) {
  for (const auto& [key, value] : state.environment)
    if (NamesEqual(key, name)) return value;
  return {};
}

// A path is resolved as given; a bare name is looked for in the current
// directory and then along the emulated PATH.
APIRET FindProgram(std::string_view programName, ResolvedPath& found) {
  if (programName.empty()) return ERROR_FILE_NOT_FOUND;
  const std::vector<std::string> names = NameCandidates(programName);
  if (IsPathForm(programName)) {
    for (const auto& name : names) {
      if (APIRET rc = ResolvePath(name, found)) return rc;
      if (found.exists && !found.isDirectory) return NO_ERROR;
    }
    return ERROR_FILE_NOT_FOUND;
  }
  std::vector<std::string> dirs{""};
  for (auto& dir : SplitPathList(EnvironmentValue(CurrentSystemState(), "PATH"))) dirs.push_back(dir);
  for (const auto& dir : dirs)
    for (const auto& name : names)
      if (IsExistingFile(JoinPath(dir, name), found)) return NO_ERROR;
  return ERROR_FILE_NOT_FOUND;
}

// Host executable: execute permission and an ELF image or a #! line.
APIRET CheckExecutable(const fs::path& host) {
  if (::access(host.c_str(), X_OK) != 0) return ERROR_BAD_EXE_FORMAT;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastHostError();
  char head[4] = {};
  ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (got >= 2 && head[0] == '#' && head[1] == '!') return NO_ERROR;
  if (got == 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0) return NO_ERROR;
  return ERROR_BAD_EXE_FORMAT;
}

// --- Arguments ----------------------------------------------------------------

// The argument text of OS/2's block: the string after the program name.
std::string_view ArgumentText(const char* arguments) {
  if (!arguments) return {};
  return std::string_view(arguments + std::strlen(arguments) + 1);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Backslashes at `i` (which is advanced past them): before a quote, each
// pair gives one backslash and an odd one makes the quote literal; elsewhere
// they are literal. Leaves `i` on a quote that still opens or closes.
void TakeBackslashes(std::string_view text, size_t& i, std::string& arg) {
  size_t count = 0;
  while (i < text.size() && text[i] == '\\') ++count, ++i;
  if (i >= text.size() || text[i] != '"') {
    arg.append(count, '\\');
    return;
  }
  arg.append(count / 2, '\\');
  if (count % 2) {
    arg += '"';
    ++i;
  }
}

// One argument starting at `i`. Blanks end it outside quotes; quotes group
// and vanish; "" inside quotes is a literal quote.
std::string TakeArgument(std::string_view text, size_t& i) {
  std::string arg;
  bool quoted = false;
  while (i < text.size() && (quoted || !IsBlank(text[i]))) {
    char c = text[i];
    if (c == '\\') {
      TakeBackslashes(text, i, arg);
    } else if (c == '"' && quoted && i + 1 < text.size() && text[i + 1] == '"') {
      arg += '"';
      i += 2;
    } else if (c == '"') {
      quoted = !quoted;
      ++i;
    } else {
      arg += c;
      ++i;
    }
  }
  return arg;
}

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) return args;
    args.push_back(TakeArgument(text, i));
  }
}

// --- Environment --------------------------------------------------------------

bool PassesFromHost(std::string_view name) {
  if (std::find(std::begin(kHostVariables), std::end(kHostVariables), name) != std::end(kHostVariables))
    return true;
  return std::any_of(std::begin(kHostVariablePrefixes), std::end(kHostVariablePrefixes),
                     [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; });
}

std::map<std::string, std::string> ParseEnvironmentBlock(const char* block) {
  std::map<std::string, std::string> vars;
  for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
    std::string_view text = entry;
    size_t eq = text.find('=');
    if (eq == 0 || eq == std::string_view::npos) continue;
    vars[std::string(text.substr(0, eq))] = std::string(text.substr(eq + 1));
  }
  return vars;
}

std::vector<std::string> ChildEnvironment(const char* block) {
  std::map<std::string, std::string> vars =
      block ? ParseEnvironmentBlock(block) : CurrentSystemState().environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text = *entry;
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name(text.substr(0, eq));
    if (PassesFromHost(name)) vars[name] = std::string(text.substr(eq + 1));
  }
  vars["OS2_PREFIX"] = PrefixDirectory().string();
  std::vector<std::string> entries;
  for (const auto& [name, value] : vars) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> PointerVector(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// --- Spawning ------------------------------------------------------------------

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // A fresh program: default signal handling, nothing blocked, and none of
  // this process's descriptors beyond the standard three (an inherited file
  // would keep this process's sharing locks alive in the child).
  int Prepare(const fs::path& workingDirectory) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (int rc = ::posix_spawnattr_setsigmask(&attributes_, &none)) return rc;
    if (int rc = ::posix_spawnattr_setsigdefault(&attributes_, &all)) return rc;
    if (int rc = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF))
      return rc;
    if (int rc = ::posix_spawn_file_actions_addchdir_np(&actions_, workingDirectory.c_str())) return rc;
    return ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

APIRET SpawnError(int error) { return error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrorFromErrno(error); }

APIRET Spawn(const fs::path& program, std::vector<std::string> argv, std::vector<std::string> env,
             const fs::path& workingDirectory, pid_t& pid) {
  SpawnSetup setup;
  if (int rc = setup.Prepare(workingDirectory)) return SpawnError(rc);
  std::vector<char*> argvPointers = PointerVector(argv);
  std::vector<char*> envPointers = PointerVector(env);
  int rc = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argvPointers.data(),
                         envPointers.data());
  return rc ? SpawnError(rc) : NO_ERROR;
}

void WaitForExit(pid_t pid, RESULTCODES& result) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    result.codeTerminate = TC_TRAP;
    result.codeResult = static_cast<ULONG>(WTERMSIG(status));
    return;
  }
  result.codeTerminate = TC_EXIT;
  result.codeResult = WIFEXITED(status) ? static_cast<ULONG>(WEXITSTATUS(status)) : 0;
}

// Nobody waits for an asynchronous child here, so a thread of its own
// collects its end, leaving no zombie behind.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

APIRET ExecProgram(ULONG flags, const char* arguments, const char* environment, RESULTCODES& result,
                   std::string_view programName) {
  ResolvedPath program;
  if (APIRET rc = FindProgram(programName, program)) return rc;
  if (APIRET rc = CheckExecutable(program.host)) return rc;
  ResolvedPath current;
  if (APIRET rc = ResolvePath(".", current)) return rc;
  if (!current.exists || !current.isDirectory) return ERROR_PATH_NOT_FOUND;

  std::vector<std::string> argv{program.host.string()};
  for (auto& arg : SplitArguments(ArgumentText(arguments))) argv.push_back(std::move(arg));
  pid_t pid = 0;
  if (APIRET rc = Spawn(program.host, std::move(argv), ChildEnvironment(environment), current.host, pid))
    return rc;
  if (flags == EXEC_SYNC) {
    WaitForExit(pid, result);
    return NO_ERROR;
  }
  result.codeTerminate = static_cast<ULONG>(pid);
  result.codeResult = 0;
  ReapLater(pid);
  return NO_ERROR;
}

}  // namespace

APIRET DosExecPgm(char* failureName, LONG failureLength, ULONG flags, const char* arguments,
                  const char* environment, RESULTCODES* result, std::string_view programName) {
  if (flags != EXEC_SYNC && flags != EXEC_ASYNC && flags != EXEC_ASYNCRESULT) return ERROR_INVALID_FUNCTION;
  if (!result) return ERROR_INVALID_PARAMETER;
  APIRET rc = ExecProgram(flags, arguments, environment, *result, programName);
  if (rc) CopyBounded(failureName, failureLength, programName);
  return rc;
}

APIRET DosScanEnv(std::string_view name, std::string* value) {
  if (!value) return ERROR_INVALID_PARAMETER;
  if (name.empty() || name.find('=') != std::string_view::npos) return ERROR_ENVVAR_NOT_FOUND;
  // A variable this process was given wins, as a SET in a command window
  // does on OS/2; the host's own variables (PATH ...) are no OS/2 values.
  const std::string upper = UpperName(name);
  if (!PassesFromHost(upper)) {
    if (const char* own = std::getenv(upper.c_str())) {
      *value = own;
      return NO_ERROR;
    }
  }
  const SystemState state = CurrentSystemState();
  for (const auto& [key, text] : state.environment) {
    if (!NamesEqual(key, name)) continue;
    *value = text;
    return NO_ERROR;
  }
  return ERROR_ENVVAR_NOT_FOUND;
}
