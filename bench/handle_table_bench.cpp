// Handles for 10,000 existing directories asked through WinQueryObject: the
// first time (each one assigned, and all of them written to the running
// system profile) and again (looked up), beside a plain stat of the same
// directories. The ratios (handle time) / (stat time) are printed at the end,
// and the ones of rounds of a stat and a lookup, and of a stat and handles
// for directories just made, taken in turns.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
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

void StatAll(const std::vector<fs::path>& hostPaths) {
  struct stat info {};
  for (const fs::path& host : hostPaths) benchmark::DoNotOptimize(::stat(host.c_str(), &info));
}

void AskAll(benchmark::State& state, const std::vector<std::string>& os2Paths) {
  for (const std::string& path : os2Paths) {
    HOBJECT handle = WinQueryObject(path.c_str());
    if (handle == 0) {
      state.SkipWithError("no handle");
      return;
    }
    benchmark::DoNotOptimize(handle);
  }
}
void AskAll(benchmark::State& state) { AskAll(state, Prefix().os2Paths); }

template <typename Body>
double Seconds(Body&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Body>
void Timed(benchmark::State& state, double& seconds, Body body) {
  Prefix();
  double total = 0;
  for (auto _ : state) total += Seconds([&] { body(state); });
  seconds = total / static_cast<double>(state.iterations());
  state.counters["directories"] = static_cast<double>(Prefix().os2Paths.size());
}

void BM_PlainStat(benchmark::State& state) {
  Timed(state, statSeconds, [](benchmark::State&) { StatAll(Prefix().hostPaths); });
}

// Until the new handles are on disk: the write-behind's last write-back
// counts too.
void BM_HandlesFirstTime(benchmark::State& state) {
  Timed(state, firstSeconds, [](benchmark::State& state) {
    AskAll(state);
    os2::prf::FlushAllProfiles();
  });
}
void BM_HandlesAgain(benchmark::State& state) { Timed(state, againSeconds, [](benchmark::State& state) { AskAll(state); }); }

// Stat and lookup in turns, each round's best kept: on a machine others
// load, the two minima are taken under the same load, which the means of
// two benchmarks run one after the other are not.
double bestStatSeconds = 0, bestAgainSeconds = 0;

void BM_AgainBesideStatInTurns(benchmark::State& state) {
  Prefix();
  double bestStat = 1e9, bestAgain = 1e9;
  for (auto _ : state) {
    bestStat = std::min(bestStat, Seconds([] { StatAll(Prefix().hostPaths); }));
    bestAgain = std::min(bestAgain, Seconds([&state] { AskAll(state); }));
  }
  bestStatSeconds = bestStat;
  bestAgainSeconds = bestAgain;
}

// Rounds of handles for 10,000 directories made just before the round, each
// beside a stat of the same directories, in turns as above. Between rounds
// the directories and their records go again, so every round starts from
// the same table.
constexpr int kFreshRounds = 10;
std::vector<double> freshStatSeconds, freshFirstSeconds;

struct FreshDirectories {
  std::string os2Top;
  fs::path hostTop;
  std::vector<std::string> os2Paths;
  std::vector<fs::path> hostPaths;

  explicit FreshDirectories(int round) {
    const std::string top = "Fresh " + std::to_string(round);
    os2Top = "C:\\" + top;
    hostTop = os2::dos::CurrentSystem()->Drive('C')->hostDir / top;
    for (int g = 0; g < kGroups; ++g) {
      for (int d = 0; d < kPerGroup; ++d) {
        std::string group = "Group " + std::to_string(g);
        std::string name = "Directory " + std::to_string(d);
        hostPaths.push_back(hostTop / group / name);
        fs::create_directories(hostPaths.back());
        os2Paths.push_back(os2Top + "\\" + group + "\\" + name);
      }
    }
  }
  ~FreshDirectories() {
    os2::wps::ForgetPath(os2Top);
    os2::prf::FlushAllProfiles();
    fs::remove_all(hostTop);
  }
};

void BM_FirstTimeBesideStatInTurns(benchmark::State& state) {
  Prefix();
  int round = 0;
  std::unique_ptr<FreshDirectories> fresh;
  for (auto _ : state) {
    state.PauseTiming();  // the last round's directories and records go, the next ones come
    fresh.reset();
    fresh = std::make_unique<FreshDirectories>(round++);
    state.ResumeTiming();
    freshStatSeconds.push_back(Seconds([&fresh] { StatAll(fresh->hostPaths); }));
    freshFirstSeconds.push_back(Seconds([&state, &fresh] {
      AskAll(state, fresh->os2Paths);
      os2::prf::FlushAllProfiles();
    }));
  }
}

void PrintFreshRounds() {
  if (freshStatSeconds.empty()) return;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < freshStatSeconds.size(); ++i) ratios.push_back(freshFirstSeconds[i] / freshStatSeconds[i]);
  const double bestStat = *std::min_element(freshStatSeconds.begin(), freshStatSeconds.end());
  const double bestFirst = *std::min_element(freshFirstSeconds.begin(), freshFirstSeconds.end());
  std::printf("in turns, %zu rounds of new directories: best stat %.2f ms, best first time %.1f ms (ratio %.1f), "
              "median ratio %.1f (%.1f to %.1f)\n",
              ratios.size(), bestStat * 1e3, bestFirst * 1e3, bestFirst / bestStat, bench::Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

BENCHMARK(BM_PlainStat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlesFirstTime)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlesAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgainBesideStatInTurns)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstTimeBesideStatInTurns)->Iterations(kFreshRounds)->Unit(benchmark::kMillisecond);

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
  PrintFreshRounds();
  return 0;
}
