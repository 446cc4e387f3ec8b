// What the benchmarks share: a temporary emulated system, the generated
// desktop (folders of 100 documents of 20 KB, every tenth one with EAs, as
// the measured desktop of the speed goals has them), timing a
// host tool run through an argument vector, and the process's peak memory.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/ealist.h"
#include "dos/prefix.h"

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

inline constexpr int kFilesPerDirectory = 100;
inline constexpr size_t kFileSize = 20 * 1024;
// Every this many documents one carries EAs (.TYPE and .SUBJECT).
inline constexpr int kDocumentsPerEaDocument = 10;
// The desktop sizes every comparison runs at: growth from one to the next
// shows whether the cost per file stays flat.
inline constexpr int kDesktopSizes[] = {1000, 10000, 40000};

// A prefix with drive C in a temporary folder, removed at the end.
struct TemporaryPrefix {
  fs::path dir;
  TemporaryPrefix() {
    std::string pattern = (fs::temp_directory_path() / "wendaro-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    ::setenv("OS2_PREFIX", dir.c_str(), 1);
    os2::dos::SystemConfig config = os2::dos::DefaultSystemConfig(dir);
    fs::create_directories(config.drives['C'].hostDir / "OS2");
    os2::dos::SaveSystemConfig(dir, config);
    os2::dos::ReloadSystem();
  }
  ~TemporaryPrefix() { fs::remove_all(dir); }
  // The prefix the layer works in again, after another one.
  void MakeCurrent() const {
    ::setenv("OS2_PREFIX", dir.c_str(), 1);
    os2::dos::ReloadSystem();
  }
  TemporaryPrefix(const TemporaryPrefix&) = delete;
  TemporaryPrefix& operator=(const TemporaryPrefix&) = delete;

  fs::path Drive() const { return dir / "drives" / "C"; }
  fs::path Host(const char* name) const { return Drive() / name; }
};

inline void WriteFile(const std::string& path, const std::string& contents) {
  HFILE file = 0;
  ULONG action = 0;
  DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
          OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE);
  ULONG written = 0;
  DosWrite(file, contents.data(), static_cast<ULONG>(contents.size()), &written);
  DosClose(file);
}

inline void SetEas(const std::string& path, const os2::dos::EaSet& eas) {
  os2::dos::Bytes block = os2::dos::EncodeFea2List(eas);
  EAOP2 eaop{};
  eaop.fpFEA2List = block.data();
  DosSetPathInfo(path, FIL_QUERYEASIZE, &eaop, sizeof eaop, 0);
}

inline os2::dos::Ea TextEa(std::string name, const std::string& text) {
  return {0, std::move(name), os2::dos::MakeAsciiEaValue(text)};
}

// The generated desktop of `files` documents below C:\Desktop (which must
// exist); `folderMade` and `fileMade` see each folder and document once it
// has its EAs.
inline void MakeDesktop(int files, const std::function<void(const std::string&)>& folderMade = {},
                        const std::function<void(const std::string&)>& fileMade = {}) {
  std::string contents(kFileSize, 'x');
  for (int d = 0; d < files / kFilesPerDirectory; ++d) {
    const std::string folder = "C:\\Desktop\\Folder " + std::to_string(d);
    DosCreateDir(folder);
    SetEas(folder, {TextEa(".LONGNAME", "Folder " + std::to_string(d)), TextEa(".CLASSINFO", std::string(60, 'c'))});
    if (folderMade) folderMade(folder);
    for (int f = 0; f < kFilesPerDirectory; ++f) {
      const std::string path = folder + "\\Document " + std::to_string(f) + ".TXT";
      contents[0] = static_cast<char>('a' + f % 26);
      WriteFile(path, contents);
      if (f % kDocumentsPerEaDocument == 0)
        SetEas(path, {TextEa(".TYPE", "Plain Text"), TextEa(".SUBJECT", "Document " + std::to_string(f))});
      if (fileMade) fileMade(path);
    }
  }
}

// Runs a host program (argument vector, no shell) and answers its seconds.
// Wall-clock seconds `work` takes.
template <class Work>
double ElapsedSeconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double SpawnSeconds(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  bool started = true;
  const double seconds = ElapsedSeconds([&] {
    pid_t pid = 0;
    started = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
    int status = 0;
    if (started) waitpid(pid, &status, 0);
  });
  return started ? seconds : 0;
}

// A prefix per desktop size, made when first wanted (the largest takes
// minutes to make) and kept until the bench ends, the one in use made
// current. Removing a size's prefix before the next size's runs would
// charge its tens of thousands of deletions to them: on a file system
// without a journal, an inode made within a minute of a deletion is found
// only after a look at every inode freed meanwhile.
template <class Prefix>
Prefix& PrefixFor(int files) {
  static std::map<int, std::unique_ptr<Prefix>> prefixes;
  static int current = 0;
  std::unique_ptr<Prefix>& prefix = prefixes[files];
  if (!prefix)
    prefix = std::make_unique<Prefix>(files);
  else if (current != files)
    prefix->MakeCurrent();
  current = files;
  return *prefix;
}

// Peak memory from here on: the kernel's high-water mark of the resident
// set, reset.
inline void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

inline double PeakMemoryMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times `operation` once per iteration, the tool by turns with it (and at
// least three times in all), and sets the counters every comparison prints:
// files, the tool's seconds, the ratio of the two medians and the
// operation's peak memory. Both sides start after a sync, so that neither
// pays for what the other left unwritten; turns and medians keep a burst of
// load on this shared machine from weighing on one side only.
inline void MeasureAgainstTool(benchmark::State& state, int files, const std::function<double()>& operation,
                               const std::function<double()>& toolOnce) {
  std::vector<double> operationSeconds, toolSeconds;
  double peak = 0;
  for (auto _ : state) {
    ::sync();
    ResetPeakMemory();
    const double seconds = operation();
    peak = std::max(peak, PeakMemoryMegabytes());
    state.SetIterationTime(seconds);
    operationSeconds.push_back(seconds);
    ::sync();
    toolSeconds.push_back(toolOnce());
  }
  while (toolSeconds.size() < 3) {
    ::sync();
    toolSeconds.push_back(toolOnce());
  }
  const double tool = Median(toolSeconds);
  state.counters["files"] = files;
  state.counters["tool_s"] = tool;
  state.counters["ratio"] = Median(operationSeconds) / tool;
  state.counters["peak_MB"] = peak;
}

}  // namespace bench
