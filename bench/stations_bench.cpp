// Many stations on one archive folder: a backup of a generated desktop
// (1,000 files) into a folder that already holds 100,000 entries (100
// finished sets) while 8
// other stations (processes) back up into it too, beside the same backup
// alone into an empty folder. The "ratio" counter is (crowded time) /
// (alone time). Afterwards every set whose control file is in place must
// be complete and no data file may belong to two sets; "faults" counts
// what was not.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/archive_set_format.h"
#include "engine/image_backup.h"
#include "settings/workplace_settings.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr int kDesktopFiles = 1000;
constexpr int kEntriesThere = 100000;
constexpr int kOtherStations = 8;
constexpr int kStationFiles = 50;
constexpr char kArchive[] = "C:\\ARCHIVE";

struct BenchPrefix : TemporaryPrefix {
  BenchPrefix() {
    DosCreateDir("C:\\Desktop");
    MakeDesktop(kDesktopFiles);
    for (int s = 0; s < kOtherStations; ++s) {
      const std::string desktop = StationDesktop(s);
      DosCreateDir(desktop);
      for (int f = 0; f < kStationFiles; ++f)
        WriteFile(desktop + "\\F" + std::to_string(f), std::string(4096, static_cast<char>('a' + s)));
    }
  }

  static std::string StationDesktop(int station) { return "C:\\STATION" + std::to_string(station); }

  void EmptyArchive() const {
    fs::remove_all(Host("ARCHIVE"));
    fs::create_directory(Host("ARCHIVE"));
  }

  // What other backups left: finished sets of 999 data files each, every
  // data file named in its set's control file (a folder of data files no
  // set names would be cleared as leftovers by the first station done).
  void FillArchive() const {
    EmptyArchive();
    const fs::path archive = Host("ARCHIVE");
    for (int set = 0; set < kEntriesThere / 1000; ++set) {
      std::string records = wddesk::DesktopHeaderLine("C:\\OLD") + wddesk::UserProfileHeaderLine("") +
                            wddesk::SystemProfileHeaderLine("") + wddesk::ConfigSysHeaderLine('C');
      for (int i = set * 1000; i < set * 1000 + 999; ++i) {
        const std::string name = wddesk::DataFileName(i);
        std::ofstream(archive / name) << "data";
        records += wddesk::FileRecord(FILE_ARCHIVED, 4, name, "C:\\OLD\\F" + std::to_string(i), 0);
      }
      std::ofstream(archive / wddesk::RestoreScriptFileName(set)) << "EXIT\r\n";
      std::ofstream(archive / wddesk::ControlFileName(set), std::ios::binary) << records;
    }
  }

  static double BackupOnce() {
    wddesk::WorkplaceSettings settings;
    settings.SetArchiveLocation(kArchive);
    settings.SetDesktopDirectory("C:\\Desktop");
    settings.SetMaxGenerations(100000);
    APIRET rc = 0;
    const double seconds = ElapsedSeconds([&] { rc = wddesk::BackupImage(settings, 1); });
    if (rc != 0) std::fprintf(stderr, "backup failed: %u\n", rc);
    return seconds;
  }

  // Sets in place that name a missing data file, or a data file another
  // set names too.
  int Faults() const {
    int faults = 0;
    std::map<std::string, std::string> owner;
    for (const auto& entry : fs::directory_iterator(Host("ARCHIVE"))) {
      const std::string name = entry.path().filename().string();
      if (name.size() != 12 || name.substr(8) != ".CTL" || fs::file_size(entry.path()) == 0) continue;
      std::ifstream control(entry.path());
      std::string line;
      while (std::getline(control, line)) {
        wddesk::ControlRecord record;
        const LONG id = wddesk::ParseControlLine(line, record);
        if (id != wddesk::kControlFile && id != wddesk::kControlEa) continue;
        if (!fs::exists(Host("ARCHIVE") / record.dataFile)) ++faults;
        if (!owner.emplace(record.dataFile, name).second) ++faults;
      }
    }
    return faults;
  }
};

BenchPrefix& Prefix() {
  static BenchPrefix prefix;
  return prefix;
}

std::vector<pid_t> StartOtherStations() {
  std::vector<pid_t> stations;
  for (int s = 0; s < kOtherStations; ++s) {
    std::vector<std::string> words{WDDESK_BACKUP_RUNNER, BenchPrefix::StationDesktop(s), "100000"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) stations.push_back(pid);
  }
  return stations;
}

void StopOtherStations(const std::vector<pid_t>& stations) {
  for (pid_t pid : stations) ::kill(pid, SIGKILL);
  for (pid_t pid : stations) waitpid(pid, nullptr, 0);
}

void BM_BackupAmongStations(benchmark::State& state) {
  BenchPrefix& prefix = Prefix();
  double crowded = 0, alone = 0;
  int faults = 0;
  for (auto _ : state) {
    prefix.EmptyArchive();
    ::sync();
    alone = BenchPrefix::BackupOnce();

    prefix.FillArchive();
    ::sync();
    const std::vector<pid_t> stations = StartOtherStations();
    crowded = BenchPrefix::BackupOnce();
    StopOtherStations(stations);
    faults = prefix.Faults();
    state.SetIterationTime(crowded);
  }
  state.counters["files"] = kDesktopFiles;
  state.counters["alone_s"] = alone;
  state.counters["ratio"] = crowded / alone;
  state.counters["faults"] = faults;
}
BENCHMARK(BM_BackupAmongStations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
