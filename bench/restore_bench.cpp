// Restoring an archive set of 1,000, 10,000 and 40,000 files (20 KB each in
// folders of 100, every folder and every tenth file with extended attributes) onto a
// running system, beside
// `tar -xf` of the same desktop tree (the drive folder's files, the layer's
// attribute companions included) into an empty folder. The "ratio" counter
// is (restore time) / (tar time); "peak_MB" the restore's peak memory.
//
// The set is written directly (control file and data files, as a backup
// leaves them) rather than by a backup, which takes minutes at this size;
// the desktop it was made from is the tar's source.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dos/state.h"
#include "engine/archive_set_format.h"
#include "engine/file_utilities.h"
#include "engine/image_restore.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"
#include "wps/object_store.h"
#include "wps/shell_start.h"
#include "wps/winobject_api.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr char kArchive[] = "C:\\ARCHIVE";
constexpr char kUserProfile[] = "C:\\OS2\\OS2.INI";
constexpr char kSystemProfile[] = "C:\\OS2\\OS2SYS.INI";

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

struct BenchPrefix : TemporaryPrefix {
  explicit BenchPrefix(int files) {
    StartSystem();
    MakeDesktopAndSet(files);
    MakeTar();
  }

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

  void MakeDesktopAndSet(int files) {
    DosCreateDir(kArchive);
    SetWriter set;
    set.Add(wddesk::DesktopHeaderLine("C:\\Desktop"));
    set.Add(wddesk::UserProfileHeaderLine(kUserProfile));
    set.Add(wddesk::SystemProfileHeaderLine(kSystemProfile));
    set.Add(wddesk::ConfigSysHeaderLine('C'));
    set.Directory("C:\\Desktop");
    MakeDesktop(files, [&](const std::string& folder) { set.Directory(folder); },
                [&](const std::string& path) { set.File(path); });
    set.File(kUserProfile);
    set.File(kSystemProfile);
    set.Finish();
  }

  fs::path Tar() const { return dir / "desktop.tar"; }

  void MakeTar() { SpawnSeconds({"/usr/bin/tar", "-cf", Tar().string(), "-C", Drive().string(), "Desktop"}); }

  static double RestoreOnce() {
    wddesk::WorkplaceSettings& settings = wddesk::TheWorkplaceSettings();
    settings = wddesk::WorkplaceSettings{};
    settings.SetArchiveLocation(kArchive);
    settings.SetUpdateConfigSys(TRUE);
    const std::string control = std::string(kArchive) + "\\" + wddesk::ControlFileName(0);
    APIRET rc = 0;
    const double seconds = ElapsedSeconds([&] { rc = wddesk::RestoreImage(1, control); });
    if (rc != 0) std::fprintf(stderr, "restore failed: %u\n", rc);
    return seconds;
  }

  double TarOnce() const {
    const fs::path out = dir / "untar";
    fs::remove_all(out);
    fs::create_directory(out);
    return SpawnSeconds({"/usr/bin/tar", "-xf", Tar().string(), "-C", out.string()});
  }
};

void BM_RestoreDesktop(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  BenchPrefix& prefix = PrefixFor<BenchPrefix>(files);
  MeasureAgainstTool(state, files, BenchPrefix::RestoreOnce, [&] { return prefix.TarOnce(); });
}
// One round: the restore makes the restored workplace the running one, so a
// second round would restore from a different running slot.
BENCHMARK(BM_RestoreDesktop)
    ->Arg(kDesktopSizes[0])
    ->Arg(kDesktopSizes[1])
    ->Arg(kDesktopSizes[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
