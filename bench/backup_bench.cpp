// Backing up a generated desktop (1,000, 10,000 and 40,000 files of 20 KB,
// every file with extended attributes) into an empty archive set, logging
// off, beside `tar --xattrs -cf` of the same host tree (the drive folder,
// companions and attribute xattrs included). The "ratio" counter is
// (backup time) / (tar time); "peak_MB" the backup's peak memory. Beside
// them the 10,000-file backup with logging on against the same backup
// without ("ratio" = logged / unlogged).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/image_backup.h"
#include "settings/workplace_settings.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

struct BenchPrefix : TemporaryPrefix {
  explicit BenchPrefix(int files) {
    DosCreateDir("C:\\Desktop");
    DosCreateDir("C:\\ARCHIVE");
    MakeDesktop(files);
  }

  void EmptyArchive() const {
    fs::remove_all(Host("ARCHIVE"));
    fs::create_directory(Host("ARCHIVE"));
  }

  static constexpr const char* kLogFile = "C:\\WENDARO.LOG";

  double BackupOnce(bool logging = false) const {
    EmptyArchive();
    fs::remove(Host("WENDARO.LOG"));
    wddesk::WorkplaceSettings settings;
    if (logging) settings.SetLogFile(kLogFile);
    settings.SetArchiveLocation("C:\\ARCHIVE");
    settings.SetDesktopDirectory("C:\\Desktop");
    settings.SetMaxGenerations(1000);
    APIRET rc = 0;
    const double seconds = ElapsedSeconds([&] { rc = wddesk::BackupImage(settings, 1); });
    if (rc != 0) std::fprintf(stderr, "backup failed: %u\n", rc);
    return seconds;
  }

  double TarOnce() const {
    const fs::path out = dir / "desktop.tar";
    fs::remove(out);
    return SpawnSeconds({"/usr/bin/tar", "--xattrs", "-cf", out.string(), "-C", Drive().string(), "Desktop"});
  }
};

void BM_BackupDesktop(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  BenchPrefix& prefix = PrefixFor<BenchPrefix>(files);
  MeasureAgainstTool(state, files, [&] { return prefix.BackupOnce(); }, [&] { return prefix.TarOnce(); });
}
// One round: a backup of this size takes seconds, and the tar rounds run inside it.
BENCHMARK(BM_BackupDesktop)
    ->Arg(kDesktopSizes[0])
    ->Arg(kDesktopSizes[1])
    ->Arg(kDesktopSizes[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same backup with a progress line for every item in the shared log,
// each round beside one without it (so both see the same machine load).
void BM_BackupDesktopLogged(benchmark::State& state) {
  BenchPrefix& prefix = PrefixFor<BenchPrefix>(kDesktopSizes[1]);
  double logged = 0, plain = 0;
  for (auto _ : state) {
    plain += prefix.BackupOnce(false);
    const double seconds = prefix.BackupOnce(true);
    state.SetIterationTime(seconds);
    logged += seconds;
  }
  state.counters["files"] = kDesktopSizes[1];
  state.counters["unlogged_s"] = plain / static_cast<double>(state.iterations());
  state.counters["ratio"] = logged / plain;
}
BENCHMARK(BM_BackupDesktopLogged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
