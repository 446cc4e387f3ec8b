// Many stations on one archive folder: a backup of a generated desktop
// (1,000 files) into a folder that already holds 100,000 entries (100
// finished sets) while 8 other stations (processes) back up into it too,
// beside the same backup alone into an empty folder. The "ratio" counter is
// (crowded time) / (alone time). Afterwards every set whose control file is
// in place must be complete and no data file may belong to two sets;
// "faults" counts what was not, over every round.
//
// The machine is shared, and its load changes from one second to the
// next: the two kinds of backup are measured by turns, several rounds, and
// the medians compared, so that a burst of load weighs on both alike. The
// crowded backup starts once every other station has published a set of
// its own (all of them writing by then, not still starting up); each
// measured backup runs in a process of its own, as a station's does (the
// same one run again in one process would find the folder already read);
// and each round begins from the same 100,000 entries: what the round
// added is removed, not the folder filled again.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/archive_set_format.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr int kDesktopFiles = 1000;
constexpr int kEntriesThere = 100000;
constexpr int kOtherStations = 8;
constexpr int kStationFiles = 50;
constexpr int kRounds = 3;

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
  void FillArchive() {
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
    for (const auto& entry : fs::directory_iterator(archive)) filled.insert(entry.path().filename().string());
  }

  // Back to what FillArchive left: whatever a round added goes.
  void RefillArchive() const {
    std::vector<fs::path> added;
    for (const auto& entry : fs::directory_iterator(Host("ARCHIVE")))
      if (!filled.count(entry.path().filename().string())) added.push_back(entry.path());
    for (const fs::path& path : added) fs::remove(path);
  }

  // Whether every other station has published a set: the sets after the
  // filled ones take the lowest free numbers.
  bool EveryStationPublished() const {
    std::error_code error;
    for (int set = kEntriesThere / 1000; set < kEntriesThere / 1000 + kOtherStations; ++set)
      if (fs::file_size(Host("ARCHIVE") / wddesk::ControlFileName(set), error) == 0 || error) return false;
    return true;
  }

  std::set<std::string> filled;  // the names FillArchive made

  // One backup of the desktop into C:\\ARCHIVE by a process of its own, as
  // every station's backup is: nothing this process (or an earlier round)
  // read of the folder is known to it. Its wall-clock seconds, or 0 when it
  // failed.
  static double BackupInOwnProcess() {
    std::vector<std::string> words{WDDESK_BACKUP_RUNNER, "C:\\Desktop", "1", "100000"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int status = -1;
    const double seconds = ElapsedSeconds([&] {
      pid_t pid = 0;
      if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    });
    if (status != 0) std::fprintf(stderr, "backup failed: status %d\n", status);
    return status == 0 ? seconds : 0;
  }

  // The same backup into an empty C:\\ARCHIVE, the filled one set aside.
  double BackupAlone() const {
    fs::rename(Host("ARCHIVE"), Host("FILLED"));
    fs::create_directory(Host("ARCHIVE"));
    ::sync();
    const double seconds = BackupInOwnProcess();
    fs::remove_all(Host("ARCHIVE"));
    fs::rename(Host("FILLED"), Host("ARCHIVE"));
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

// Started, and writing: each has published a set (or ten seconds passed).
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Prefix().EveryStationPublished() && std::chrono::steady_clock::now() < deadline)
    ::usleep(10 * 1000);
  return stations;
}

void StopOtherStations(const std::vector<pid_t>& stations) {
  for (pid_t pid : stations) ::kill(pid, SIGKILL);
  for (pid_t pid : stations) waitpid(pid, nullptr, 0);
}

void BM_BackupAmongStations(benchmark::State& state) {
  BenchPrefix& prefix = Prefix();
  prefix.FillArchive();
  std::vector<double> crowded, alone;
  int faults = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      alone.push_back(prefix.BackupAlone());

      prefix.RefillArchive();
      ::sync();
      const std::vector<pid_t> stations = StartOtherStations();
      crowded.push_back(BenchPrefix::BackupInOwnProcess());
      StopOtherStations(stations);
      faults += prefix.Faults();
    }
    state.SetIterationTime(Median(crowded));
  }
  state.counters["files"] = kDesktopFiles;
  state.counters["alone_s"] = Median(alone);
  state.counters["crowded_s"] = Median(crowded);
  state.counters["ratio"] = Median(crowded) / Median(alone);
  state.counters["faults"] = faults;
  // A backup that failed took no time worth comparing.
  state.counters["failed"] = static_cast<double>(std::count(alone.begin(), alone.end(), 0.0) +
                                                 std::count(crowded.begin(), crowded.end(), 0.0));
}
BENCHMARK(BM_BackupAmongStations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
