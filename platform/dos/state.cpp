#include "state.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "atomic_file.h"
#include "host_watch.h"
#include "os2err.h"
#include "prefix.h"

namespace os2::dos {
namespace fs = std::filesystem;

fs::path SystemStatePath(const fs::path& prefix) { return prefix / "state.conf"; }

static SystemState DefaultState(char bootDrive) {
  SystemState state;
  std::string d(1, bootDrive);
  state.environment["PATH"] = d + ":\\OS2;" + d + ":\\";
  state.libpath = d + ":\\OS2\\DLL;" + d + ":\\";
  return state;
}

static std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

APIRET LoadSystemState(const fs::path& prefix, SystemState& state) {
  SystemConfig config;
  char boot = LoadSystemConfig(prefix, config) == NO_ERROR ? config.bootDrive : 'C';
  state = DefaultState(boot);
  std::ifstream in(SystemStatePath(prefix));
  if (!in) return NO_ERROR;
  state.environment.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (key == "user_ini") state.userProfile = value;
    else if (key == "system_ini") state.systemProfile = value;
    else if (key == "libpath") state.libpath = value;
    else if (key.rfind("env.", 0) == 0) state.environment[key.substr(4)] = value;
  }
  return NO_ERROR;
}

APIRET SaveSystemState(const fs::path& prefix, const SystemState& state) {
  std::ostringstream out;
  out << "# Left by the last system start; written by the platform only.\n"
      << "user_ini = " << state.userProfile << "\n"
      << "system_ini = " << state.systemProfile << "\n"
      << "libpath = " << state.libpath << "\n";
  for (const auto& [name, value] : state.environment) out << "env." << name << " = " << value << "\n";
  std::string text = out.str();
  return WriteHostFileAtomically(SystemStatePath(prefix), std::as_bytes(std::span(text.data(), text.size())));
}

namespace {
struct StateCache {
  std::mutex mutex;
  fs::path prefix;
  struct timespec modified {};
  ino_t inode = 0;  // each atomic write is a new file: a new inode even within one mtime tick
  bool valid = false;
  std::shared_ptr<const SystemState> state;
  // Told of every change of the state file, so an unchanged one costs no
  // stat (asked on every call of the shell and the running profiles).
  std::unique_ptr<HostFileWatch> watch;
};
StateCache& Cache() {
  static StateCache cache;
  return cache;
}
}  // namespace

// Whether the process's prefix is still `known`, without building a path
// while OS2_PREFIX names it.
static bool SamePrefix(const fs::path& known) {
  const char* named = std::getenv("OS2_PREFIX");
  if (named && *named) return known.native() == named;
  return known.native() == PrefixDirectory().native();
}

// The state a thread found in its current look (HostWatchScope): one call
// of the layer asks for it several times (the shell's check, the handle
// table, the running profile) and looks at it once. A call made while the
// thread ends, after its thread-locals are gone, looks every time.
static thread_local bool threadLookGone = false;
struct ThreadLook {
  std::uint64_t look = 0;
  std::uint64_t updates = 0;
  std::shared_ptr<const SystemState> state;
};
static thread_local struct ThreadLookHolder {
  ThreadLook last;
  ~ThreadLookHolder() { threadLookGone = true; }
} threadLook;
static std::atomic<std::uint64_t> updatesHere{0};  // UpdateSystemState calls of this process

static std::shared_ptr<const SystemState> LookAtSystemState();

std::shared_ptr<const SystemState> SharedSystemState() {
  const std::uint64_t look = threadLookGone ? 0 : HostWatchScope::CurrentLook();
  if (look == 0) return LookAtSystemState();
  const std::uint64_t updates = updatesHere.load(std::memory_order_acquire);
  ThreadLook& last = threadLook.last;
  if (last.look == look && last.updates == updates) return last.state;
  auto state = LookAtSystemState();
  last = ThreadLook{look, updates, state};
  return state;
}

static std::shared_ptr<const SystemState> LookAtSystemState() {
  StateCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  if (!cache.watch || !SamePrefix(cache.prefix)) {
    cache.prefix = PrefixDirectory();
    cache.watch = std::make_unique<HostFileWatch>(SystemStatePath(cache.prefix));
    cache.valid = false;
  }
  if (!cache.watch->TakeChanged() && cache.valid) return cache.state;
  const fs::path prefix = cache.prefix;
  struct stat info {};
  bool present = ::stat(SystemStatePath(prefix).c_str(), &info) == 0;
  if (cache.valid && present && info.st_ino == cache.inode && info.st_mtim.tv_sec == cache.modified.tv_sec &&
      info.st_mtim.tv_nsec == cache.modified.tv_nsec)
    return cache.state;
  auto state = std::make_shared<SystemState>();
  LoadSystemState(prefix, *state);
  cache.state = std::move(state);
  cache.prefix = prefix;
  cache.modified = info.st_mtim;
  cache.inode = info.st_ino;
  cache.valid = present;
  return cache.state;
}

SystemState CurrentSystemState() { return *SharedSystemState(); }

APIRET UpdateSystemState(const SystemState& state) {
  APIRET rc = SaveSystemState(PrefixDirectory(), state);
  std::lock_guard lock(Cache().mutex);
  Cache().valid = false;
  updatesHere.fetch_add(1, std::memory_order_acq_rel);
  return rc;
}

}  // namespace os2::dos
