// Backing up a generated desktop of 10,000 files (200 MB, every file with
// extended attributes) into an archive set, logging off, beside
// `tar --xattrs -cf` of the same host tree (the drive folder, companions
// included; "ratio" = backup time / tar time), and the same backup with
// logging on beside it without ("ratio" = logged / unlogged).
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

constexpr const char* kLogFile = "C:\\WENDARO.LOG";

double BackupOnce(bool logging) {
  EmptyArchive();
  fs::remove(Prefix().Host("WENDARO.LOG"));
  wddesk::WorkplaceSettings settings;
  settings.SetArchiveLocation("C:\\ARCHIVE");
  settings.SetDesktopDirectory("C:\\Desktop");
  settings.SetMaxGenerations(1000);
  if (logging) settings.SetLogFile(kLogFile);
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

double BackupWithoutLog() { return BackupOnce(false); }
double BackupWithLog() { return BackupOnce(true); }

void BM_BackupDesktop(benchmark::State& state) {
  Prefix();
  MeasureAgainstTool(state, BackupWithoutLog, TarOnce);
}
// One round: a backup of this size takes seconds, and the tar rounds run inside it.
BENCHMARK(BM_BackupDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same backup with a progress line for every item in the shared log;
// "ratio" is (logged backup time) / (backup time without the log).
void BM_BackupDesktopLogged(benchmark::State& state) {
  Prefix();
  double logged = 0;
  int rounds = 0;
  for (auto _ : state) {
    double seconds = BackupWithLog();
    state.SetIterationTime(seconds);
    logged += seconds;
    ++rounds;
  }
  const double plain = BackupWithoutLog();
  state.counters["files"] = kDirectories * kFilesPerDirectory;
  state.counters["unlogged_s"] = plain;
  state.counters["ratio"] = logged / rounds / plain;
}
BENCHMARK(BM_BackupDesktopLogged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TarDesktop(benchmark::State& state) {
  Prefix();
  for (auto _ : state) state.SetIterationTime(TarOnce());
}
BENCHMARK(BM_TarDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
