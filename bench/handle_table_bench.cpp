// Handles for 10,000 existing directories asked through WinQueryObject: the
// first time (each one assigned, and all of them written to the running
// system profile) and again (looked up), beside a plain stat of the same
// directories. The ratios (handle time) / (stat time) are printed at the end,
// and the one of the best rounds of a stat and a lookup taken in turns.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/prefix.h"
#include "dos/state.h"
#include "prf/prf.h"
#include "prf/profile_internal.h"
#include "wps/handle_table.h"
#include "wps/winobject_api.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGroups = 100;
constexpr int kPerGroup = 100;

struct BenchPrefix {
  fs::path dir;
  std::vector<std::string> os2Paths;
  std::vector<fs::path> hostPaths;

  BenchPrefix() {
    std::string pattern = (fs::temp_directory_path() / "wendaro-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    ::setenv("OS2_PREFIX", dir.c_str(), 1);
    os2::dos::SystemConfig config = os2::dos::DefaultSystemConfig(dir);
    fs::path drive = config.drives['C'].hostDir;
    fs::create_directories(drive / "OS2");
    os2::dos::SaveSystemConfig(dir, config);
    os2::dos::ReloadSystem();
    os2::dos::SystemState state = os2::dos::CurrentSystemState();
    state.userProfile = "C:\\OS2\\OS2.INI";
    state.systemProfile = "C:\\OS2\\OS2SYS.INI";
    os2::dos::UpdateSystemState(state);
    PrfWriteProfileString(HINI_SYSTEMPROFILE, "PM_Bench", "Made", "yes");
    for (int g = 0; g < kGroups; ++g) {
      for (int d = 0; d < kPerGroup; ++d) {
        std::string group = "Group " + std::to_string(g);
        std::string name = "Directory " + std::to_string(d);
        fs::create_directories(drive / "Bench" / group / name);
        os2Paths.push_back("C:\\Bench\\" + group + "\\" + name);
        hostPaths.push_back(drive / "Bench" / group / name);
      }
    }
  }
  ~BenchPrefix() { fs::remove_all(dir); }
};

BenchPrefix& Prefix() {
  static BenchPrefix prefix;
  return prefix;
}

double statSeconds = 0, firstSeconds = 0, againSeconds = 0;

void AskAll(benchmark::State& state) {
  for (const std::string& path : Prefix().os2Paths) {
    HOBJECT handle = WinQueryObject(path.c_str());
    if (handle == 0) {
      state.SkipWithError("no handle");
      return;
    }
    benchmark::DoNotOptimize(handle);
  }
}

template <typename Body>
void Timed(benchmark::State& state, double& seconds, Body body) {
  Prefix();
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    body(state);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  seconds = total / static_cast<double>(state.iterations());
  state.counters["directories"] = static_cast<double>(Prefix().os2Paths.size());
}

void BM_PlainStat(benchmark::State& state) {
  Timed(state, statSeconds, [](benchmark::State&) {
    struct stat info {};
    for (const fs::path& host : Prefix().hostPaths) benchmark::DoNotOptimize(::stat(host.c_str(), &info));
  });
}

// Until the new handles are on disk: the write-behind's last write-back
// counts too.
void BM_HandlesFirstTime(benchmark::State& state) {
  Timed(state, firstSeconds, [](benchmark::State& state) {
    AskAll(state);
    os2::prf::FlushAllProfiles();
  });
}
void BM_HandlesAgain(benchmark::State& state) { Timed(state, againSeconds, AskAll); }

// Stat and lookup in turns, each round's best kept: on a machine others
// load, the two minima are taken under the same load, which the means of
// two benchmarks run one after the other are not.
double bestStatSeconds = 0, bestAgainSeconds = 0;

void BM_AgainBesideStatInTurns(benchmark::State& state) {
  Prefix();
  double bestStat = 1e9, bestAgain = 1e9;
  auto seconds = [](auto&& body) {
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    bestStat = std::min(bestStat, seconds([] {
      struct stat info {};
      for (const fs::path& host : Prefix().hostPaths) benchmark::DoNotOptimize(::stat(host.c_str(), &info));
    }));
    bestAgain = std::min(bestAgain, seconds([&state] { AskAll(state); }));
  }
  bestStatSeconds = bestStat;
  bestAgainSeconds = bestAgain;
}

}  // namespace

BENCHMARK(BM_PlainStat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlesFirstTime)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlesAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgainBesideStatInTurns)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (statSeconds > 0 && firstSeconds > 0 && againSeconds > 0) {
    std::printf("10,000 directories: stat %.2f ms, handles first time %.1f ms (ratio %.1f), again %.2f ms (ratio %.1f)\n",
                statSeconds * 1e3, firstSeconds * 1e3, firstSeconds / statSeconds, againSeconds * 1e3,
                againSeconds / statSeconds);
  }
  if (bestStatSeconds > 0 && bestAgainSeconds > 0) {
    std::printf("in turns, best of 20: stat %.2f ms, again %.2f ms (ratio %.2f)\n", bestStatSeconds * 1e3,
                bestAgainSeconds * 1e3, bestAgainSeconds / bestStatSeconds);
  }
  return 0;
}
