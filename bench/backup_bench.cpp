// Backing up a generated desktop (1,000, 10,000 and 40,000 files of 20 KB,
// every file with extended attributes) into an empty archive set, logging
// off, beside `tar --xattrs -cf` of the same host tree (the drive folder,
// companions and attribute xattrs included). The "ratio" counter is
// (backup time) / (tar time); "peak_MB" the backup's peak memory.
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

  double BackupOnce() const {
    EmptyArchive();
    wddesk::WorkplaceSettings settings;
    settings.SetArchiveLocation("C:\\ARCHIVE");
    settings.SetDesktopDirectory("C:\\Desktop");
    settings.SetMaxGenerations(1000);
    auto start = std::chrono::steady_clock::now();
    APIRET rc = wddesk::BackupImage(settings, 1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

}  // namespace

BENCHMARK_MAIN();
