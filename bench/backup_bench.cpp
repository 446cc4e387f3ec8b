// Backing up a generated desktop of 10,000 files (200 MB, every file with
// extended attributes) into an archive set, logging off, beside
// `tar --xattrs -cf` of the same host tree (the drive folder, companions
// included). The "ratio" counter is (backup time) / (tar time).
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
  BenchPrefix() {
    DosCreateDir("C:\\Desktop");
    DosCreateDir("C:\\ARCHIVE");
    MakeDesktop();
  }
};

BenchPrefix& Prefix() {
  static BenchPrefix prefix;
  return prefix;
}

void EmptyArchive() {
  fs::remove_all(Prefix().Host("ARCHIVE"));
  fs::create_directory(Prefix().Host("ARCHIVE"));
}

double BackupOnce() {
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

double TarOnce() {
  const fs::path out = Prefix().dir / "desktop.tar";
  fs::remove(out);
  return SpawnSeconds({"/usr/bin/tar", "--xattrs", "-cf", out.string(), "-C", Prefix().Drive().string(), "Desktop"});
}

void BM_BackupDesktop(benchmark::State& state) {
  Prefix();
  MeasureAgainstTool(state, BackupOnce, TarOnce);
}
// One round: a backup of this size takes seconds, and the tar rounds run inside it.
BENCHMARK(BM_BackupDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TarDesktop(benchmark::State& state) {
  Prefix();
  for (auto _ : state) state.SetIterationTime(TarOnce());
}
BENCHMARK(BM_TarDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
