// Backing up a generated desktop of 10,000 files (200 MB, every file with
// extended attributes) into an archive set, logging off, beside
// `tar --xattrs -cf` of the same host tree (the drive folder, companions
// included). The "ratio" counter is (backup time) / (tar time).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/ealist.h"
#include "dos/prefix.h"
#include "engine/image_backup.h"
#include "settings/workplace_settings.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kDirectories = 100;
constexpr int kFilesPerDirectory = 100;
constexpr size_t kFileSize = 20 * 1024;

struct BenchPrefix {
  fs::path dir;
  BenchPrefix() {
    std::string pattern = (fs::temp_directory_path() / "wendaro-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    ::setenv("OS2_PREFIX", dir.c_str(), 1);
    os2::dos::SystemConfig config = os2::dos::DefaultSystemConfig(dir);
    fs::create_directories(config.drives['C'].hostDir);
    os2::dos::SaveSystemConfig(dir, config);
    os2::dos::ReloadSystem();
    MakeDesktop();
  }
  ~BenchPrefix() { fs::remove_all(dir); }
  fs::path Host(const char* name) const { return dir / "drives" / "C" / name; }

  static void WriteFile(const std::string& path, const std::string& contents) {
    HFILE file = 0;
    ULONG action = 0;
    DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE);
    ULONG written = 0;
    DosWrite(file, contents.data(), static_cast<ULONG>(contents.size()), &written);
    DosClose(file);
  }

  static void SetEas(const std::string& path, const os2::dos::EaSet& eas) {
    os2::dos::Bytes block = os2::dos::EncodeFea2List(eas);
    EAOP2 eaop{};
    eaop.fpFEA2List = block.data();
    DosSetPathInfo(path, FIL_QUERYEASIZE, &eaop, sizeof eaop, 0);
  }

  static os2::dos::Ea TextEa(std::string name, const std::string& text) {
    return {0, std::move(name), os2::dos::MakeAsciiEaValue(text)};
  }

  void MakeDesktop() {
    DosCreateDir("C:\\Desktop");
    DosCreateDir("C:\\ARCHIVE");
    std::string contents(kFileSize, 'x');
    for (int d = 0; d < kDirectories; ++d) {
      const std::string folder = "C:\\Desktop\\Folder " + std::to_string(d);
      DosCreateDir(folder);
      SetEas(folder, {TextEa(".LONGNAME", "Folder " + std::to_string(d)), TextEa(".CLASSINFO", std::string(60, 'c'))});
      for (int f = 0; f < kFilesPerDirectory; ++f) {
        const std::string path = folder + "\\Document " + std::to_string(f) + ".TXT";
        contents[0] = static_cast<char>('a' + f % 26);
        WriteFile(path, contents);
        SetEas(path, {TextEa(".TYPE", "Plain Text"), TextEa(".SUBJECT", "Document " + std::to_string(f))});
      }
    }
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
  const std::string drive = (Prefix().dir / "drives" / "C").string();
  std::vector<std::string> arguments = {"/usr/bin/tar", "--xattrs", "-cf", out.string(), "-C", drive, "Desktop"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BackupDesktop(benchmark::State& state) {
  Prefix();
  double total = 0;
  int rounds = 0;
  for (auto _ : state) {
    double seconds = BackupOnce();
    state.SetIterationTime(seconds);
    total += seconds;
    ++rounds;
  }
  double tar = 0;
  for (int i = 0; i < 3; ++i) tar += TarOnce();
  tar /= 3;
  state.counters["files"] = kDirectories * kFilesPerDirectory;
  state.counters["tar_s"] = tar;
  state.counters["ratio"] = total / rounds / tar;
}
// One round: a backup of this size takes minutes while new names in the
// flat archive directory cost a scan of it each (the layer looks every missing name up without regard to case).
BENCHMARK(BM_BackupDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TarDesktop(benchmark::State& state) {
  Prefix();
  for (auto _ : state) state.SetIterationTime(TarOnce());
}
BENCHMARK(BM_TarDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
