// Backing up a generated desktop (1,000, 10,000 and 40,000 files of 20 KB,
// every tenth file with extended attributes) into an empty archive set, logging
// off, beside `tar --xattrs -cf` of the same host tree (the drive folder,
// companions and attribute xattrs included). The "ratio" counter is
// (backup time) / (tar time); "peak_MB" the backup's peak memory;
// "layout_s" a plain host program writing the same archive layout (data
// files, EA files, control file flushed and renamed last), "vs_layout"
// the backup's time over it. Beside
// them the 10,000-file backup with logging on against the same backup
// without ("ratio" = logged / unlogged).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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

  // What an earlier round wrote is set aside, not deleted, until the
  // prefix goes: on a file system without a journal (as on the machine
  // these figures come from) an inode made within a minute of a deletion
  // is found only after a look at every inode freed meanwhile, which
  // would charge the bench's own clearing to the next backup. tar, writing
  // one file, is spared it either way.
  void EmptyArchive() {
    if (fs::exists(Host("ARCHIVE"))) fs::rename(Host("ARCHIVE"), dir / ("set-aside-" + std::to_string(setAside++)));
    fs::create_directory(Host("ARCHIVE"));
  }
  int setAside = 0;

  static constexpr const char* kLogFile = "C:\\WENDARO.LOG";

  double BackupOnce(bool logging = false) {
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

  // The same layout written by a plain host program: one numbered data file
  // per file and per EA block in a flat folder, with the attribute word,
  // the control file written last, one syncfs before it is renamed into
  // place. What the layout itself costs on this machine.
  double LayoutOnce() const {
    const fs::path out = dir / "layout";
    fs::remove_all(out);
    fs::create_directory(out);
    ::sync();
    return ElapsedSeconds([&] {
      std::string records;
      int number = 0;
      auto newDataFile = [&] {
        char name[16];
        std::snprintf(name, sizeof name, "%08d.DAT", number++);
        records += std::string("FILE ") + name + "\r\n";
        return ::open((out / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      };
      const char word[4] = {0x21, 0, 0, 0};
      for (const auto& entry : fs::recursive_directory_iterator(Drive() / "Desktop")) {
        if (entry.path().filename().string().find(':') != std::string::npos || entry.is_directory()) continue;
        const int in = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        ::fstat(in, &info);
        const int data = newDataFile();
        ::copy_file_range(in, nullptr, data, nullptr, static_cast<size_t>(info.st_size), 0);
        ::fsetxattr(data, "user.os2.attributes", word, sizeof word, 0);
        ::close(data);
        ::close(in);
        const int companion = ::open((entry.path().string() + ":ea").c_str(), O_RDONLY | O_CLOEXEC);
        if (companion < 0) continue;
        char block[65536 + 8];
        const ssize_t got = ::read(companion, block, sizeof block);
        ::close(companion);
        const int eas = newDataFile();
        if (got > 8) (void)!::write(eas, block + 8, static_cast<size_t>(got - 8));
        ::fsetxattr(eas, "user.os2.attributes", word, sizeof word, 0);
        ::close(eas);
      }
      const int control = ::open((out / "R0000000.$CT").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      (void)!::write(control, records.data(), records.size());
      ::syncfs(control);
      ::close(control);
      fs::rename(out / "R0000000.$CT", out / "R0000000.CTL");
    });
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
  const double backup = state.counters["ratio"] * state.counters["tool_s"];  // the median
  const double layout = prefix.LayoutOnce();
  state.counters["layout_s"] = layout;
  state.counters["vs_layout"] = backup / layout;
}
// The smallest desktop takes a tenth of a second, which one burst of load
// or one slow disk flush doubles: it runs several rounds. The larger ones
// take seconds each: three rounds, for a median that one burst does not
// move.
BENCHMARK(BM_BackupDesktop)->Arg(kDesktopSizes[0])->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_BackupDesktop)
    ->Arg(kDesktopSizes[1])
    ->Arg(kDesktopSizes[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
