// Restoring an archive set of 10,000 files (200 MB in 100 folders, every
// file and folder with extended attributes) onto a running system, beside
// `tar -xf` of the same desktop tree (the drive folder's files, the layer's
// attribute companions included) into an empty folder. The "ratio" counter
// is (restore time) / (tar time).
//
// The set is written directly (control file and data files, as a backup
// leaves them) rather than by a backup, which takes minutes at this size;
// the desktop it was made from is the tar's source.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/ealist.h"
#include "dos/prefix.h"
#include "dos/state.h"
#include "engine/archive_set_format.h"
#include "engine/file_utilities.h"
#include "engine/image_restore.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"
#include "wps/object_store.h"
#include "wps/shell_start.h"
#include "wps/winobject_api.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kDirectories = 100;
constexpr int kFilesPerDirectory = 100;
constexpr size_t kFileSize = 20 * 1024;
constexpr char kArchive[] = "C:\\ARCHIVE";
constexpr char kUserProfile[] = "C:\\OS2\\OS2.INI";
constexpr char kSystemProfile[] = "C:\\OS2\\OS2SYS.INI";

void WriteFile(const std::string& path, const std::string& contents) {
  HFILE file = 0;
  ULONG action = 0;
  DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
          OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE);
  ULONG written = 0;
  DosWrite(file, contents.data(), static_cast<ULONG>(contents.size()), &written);
  DosClose(file);
}

void SetEas(const std::string& path, const os2::dos::EaSet& eas) {
  os2::dos::Bytes block = os2::dos::EncodeFea2List(eas);
  EAOP2 eaop{};
  eaop.fpFEA2List = block.data();
  DosSetPathInfo(path, FIL_QUERYEASIZE, &eaop, sizeof eaop, 0);
}

os2::dos::Ea TextEa(std::string name, const std::string& text) {
  return {0, std::move(name), os2::dos::MakeAsciiEaValue(text)};
}

// The control file and data files of a set holding the desktop and profiles.
class SetWriter {
 public:
  void Add(const std::string& line) { control_ += line; }
  std::string NextDataFile() { return wddesk::DataFileName(number_++); }
  std::string DataPath(const std::string& name) const { return std::string(kArchive) + "\\" + name; }

  void Directory(const std::string& path) {
    Add(wddesk::DirRecord(FILE_DIRECTORY, WinQueryObject(path.c_str()), path));
    Eas(path);
  }
  void File(const std::string& path) {
    const std::string data = NextDataFile();
    DosCopy(path, DataPath(data), DCPY_EXISTING);
    Add(wddesk::FileRecord(FILE_ARCHIVED, kFileSize, data, path, 0));
    Eas(path);
  }
  void Eas(const std::string& path) {
    const std::string data = NextDataFile();
    ULONG size = 0;
    wddesk::SaveExtendedAttributes(path, DataPath(data), size);
    if (size > 0) Add(wddesk::EaRecord(size, data, path));
  }
  void Finish() { WriteFile(std::string(kArchive) + "\\" + wddesk::ControlFileName(0), control_); }

 private:
  std::string control_;
  LONG number_ = 0;
};

struct BenchPrefix {
  fs::path dir;
  BenchPrefix() {
    std::string pattern = (fs::temp_directory_path() / "wendaro-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    ::setenv("OS2_PREFIX", dir.c_str(), 1);
    os2::dos::SystemConfig config = os2::dos::DefaultSystemConfig(dir);
    fs::create_directories(config.drives['C'].hostDir / "OS2");
    os2::dos::SaveSystemConfig(dir, config);
    os2::dos::ReloadSystem();
    StartSystem();
    MakeDesktopAndSet();
    MakeTar();
  }
  ~BenchPrefix() { fs::remove_all(dir); }

  // A running pair whose shell made C:\Desktop.
  void StartSystem() {
    WriteFile("C:\\CONFIG.SYS", "SET USER_INI=C:\\OS2\\OS2.INI\r\nSET SYSTEM_INI=C:\\OS2\\OS2SYS.INI\r\n");
    for (const char* path : {kUserProfile, kSystemProfile}) {
      HINI hini = PrfOpenProfile(0, path);
      PrfWriteProfileString(hini, "PM_Bench", "Profile", path);
      PrfCloseProfile(hini);
    }
    os2::dos::SystemState state = os2::dos::CurrentSystemState();
    state.userProfile = kUserProfile;
    state.systemProfile = kSystemProfile;
    os2::dos::UpdateSystemState(state);
    PrfWriteProfileString(HINI_USERPROFILE, os2::wps::kInstallObjectApp, "Desktop;WPDesktop;?:\\",
                          "OBJECTID=<WP_DESKTOP>;");
    os2::wps::StartShell();
  }

  void MakeDesktopAndSet() {
    DosCreateDir(kArchive);
    SetWriter set;
    set.Add(wddesk::DesktopHeaderLine("C:\\Desktop"));
    set.Add(wddesk::UserProfileHeaderLine(kUserProfile));
    set.Add(wddesk::SystemProfileHeaderLine(kSystemProfile));
    set.Add(wddesk::ConfigSysHeaderLine('C'));
    set.Directory("C:\\Desktop");
    std::string contents(kFileSize, 'x');
    for (int d = 0; d < kDirectories; ++d) {
      const std::string folder = "C:\\Desktop\\Folder " + std::to_string(d);
      DosCreateDir(folder);
      SetEas(folder, {TextEa(".LONGNAME", "Folder " + std::to_string(d)), TextEa(".CLASSINFO", std::string(60, 'c'))});
      set.Directory(folder);
      for (int f = 0; f < kFilesPerDirectory; ++f) {
        const std::string path = folder + "\\Document " + std::to_string(f) + ".TXT";
        contents[0] = static_cast<char>('a' + f % 26);
        WriteFile(path, contents);
        SetEas(path, {TextEa(".TYPE", "Plain Text"), TextEa(".SUBJECT", "Document " + std::to_string(f))});
        set.File(path);
      }
    }
    set.File(kUserProfile);
    set.File(kSystemProfile);
    set.Finish();
  }

  fs::path Drive() const { return dir / "drives" / "C"; }
  fs::path Tar() const { return dir / "desktop.tar"; }

  void MakeTar() { Spawn({"/usr/bin/tar", "-cf", Tar().string(), "-C", Drive().string(), "Desktop"}); }

  static double Spawn(std::vector<std::string> arguments) {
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
};

BenchPrefix& Prefix() {
  static BenchPrefix prefix;
  return prefix;
}

double RestoreOnce() {
  wddesk::WorkplaceSettings& settings = wddesk::TheWorkplaceSettings();
  settings = wddesk::WorkplaceSettings{};
  settings.SetArchiveLocation(kArchive);
  settings.SetUpdateConfigSys(TRUE);
  const std::string control = std::string(kArchive) + "\\" + wddesk::ControlFileName(0);
  auto start = std::chrono::steady_clock::now();
  APIRET rc = wddesk::RestoreImage(1, control);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc != 0) std::fprintf(stderr, "restore failed: %u\n", rc);
  return seconds;
}

double TarOnce() {
  const fs::path out = Prefix().dir / "untar";
  fs::remove_all(out);
  fs::create_directory(out);
  return BenchPrefix::Spawn({"/usr/bin/tar", "-xf", Prefix().Tar().string(), "-C", out.string()});
}

void BM_RestoreDesktop(benchmark::State& state) {
  Prefix();
  double total = 0;
  int rounds = 0;
  for (auto _ : state) {
    double seconds = RestoreOnce();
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
// One round: the restore makes the restored workplace the running one, so a
// second round would restore from a different running slot.
BENCHMARK(BM_RestoreDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TarExtractDesktop(benchmark::State& state) {
  Prefix();
  for (auto _ : state) state.SetIterationTime(TarOnce());
}
BENCHMARK(BM_TarExtractDesktop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
