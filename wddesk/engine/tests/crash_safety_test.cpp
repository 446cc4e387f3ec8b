// A backup and a restore killed (SIGKILL) at random points, many times:
// no set looks complete unless every data file it names is whole, and the
// running profile pair and CONFIG.SYS are always the old or the new ones,
// whole. WENDARO_CRASH_ROUNDS sets the number of kills of each (a longer
// run than CI's few seconds).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <span>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup_test_support.h"
#include "dos/dos.h"
#include "dos/provision.h"
#include "dos/state.h"
#include "engine/archive_set_format.h"
#include "engine/object_handles.h"
#include "prf/ini_file.h"
#include "prf/prf.h"
#include "test_prefix.h"
#include "test_processes.h"

namespace wddesk {
namespace {

using test::ReadOs2File;

constexpr char kArchive[] = "C:\\ARCHIVE";

int Rounds() {
  const char* rounds = std::getenv("WENDARO_CRASH_ROUNDS");
  return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 15;
}

// Runs the helper to its end and answers its seconds, or -1 when it failed.
double RunToEnd(const std::vector<std::string>& words) {
  const auto start = std::chrono::steady_clock::now();
  if (os2::test::WaitForProcess(os2::test::SpawnProcess(words)) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Starts the helper and kills it after `seconds` (or lets it end first).
void RunAndKill(const std::vector<std::string>& words, double seconds) {
  const pid_t child = os2::test::SpawnProcess(words);
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  ::kill(child, SIGKILL);
  os2::test::WaitForProcess(child);
}

// Whether the file on the drive is a profile with something in it. Read
// past the profile layer: it answers the running pair, and a profile it
// keeps parsed, from this process's memory, which a killed writer's
// leftovers on the drive never reach.
bool IsProfile(std::string_view path) {
  const std::string bytes = ReadOs2File(path);
  os2::prf::IniFile parsed;
  return os2::prf::IniFile::Parse(std::as_bytes(std::span(bytes)), parsed) && !parsed.Empty();
}

// CONFIG.SYS without the lines a switch writes: what every version of it shares.
std::string WithoutSwitchLines(const std::string& configSys) {
  std::string rest;
  for (const std::string& line : test::SplitCrLfLines(configSys)) {
    if (line.rfind("SET USER_INI=", 0) == 0 || line.rfind("SET SYSTEM_INI=", 0) == 0) continue;
    if (line.rfind("SET RESTARTOBJECTS=", 0) == 0) continue;
    rest += line + "\n";
  }
  return rest;
}

class CrashSafetyTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    test::MakeOs2Dir(kArchive);
    // Enough documents that a kill can land anywhere inside the walk.
    test::MakeOs2Dir("C:\\Desktop\\Papers");
    for (int f = 0; f < 60; ++f) {
      const std::string path = "C:\\Desktop\\Papers\\Paper " + std::to_string(f) + ".TXT";
      test::WriteOs2File(path, std::string(4096 + 97 * f, static_cast<char>('a' + f % 26)));
      test::SetEas(path, {{0, ".SUBJECT", os2::dos::MakeAsciiEaValue("Paper " + std::to_string(f))}});
    }
    configSys_ = ReadOs2File("C:\\CONFIG.SYS");
  }

  // Every set whose control file is in place names only whole data files.
  void ExpectEverySetComplete() {
    for (const std::string& name : test::ListNames(kArchive, "*.CTL")) {
      const std::string control = ReadOs2File(std::string(kArchive) + "\\" + name);
      if (control.empty()) continue;  // a number taken by a set never finished
      std::string user, system;
      for (const std::string& line : test::SplitCrLfLines(control)) {
        ControlRecord record;
        const LONG id = ParseControlLine(line, record);
        if (id == kControlUserProfile) user = record.path;
        if (id == kControlSystemProfile) system = record.path;
        if (id != kControlFile && id != kControlEa) continue;
        const std::string data = ReadOs2File(std::string(kArchive) + "\\" + record.dataFile);
        if (id == kControlEa) {
          EXPECT_EQ(data.size(), record.size) << name << ": " << line;
        } else if (record.path == user || record.path == system) {
          EXPECT_TRUE(IsProfile(std::string(kArchive) + "\\" + record.dataFile)) << name << ": " << line;
        } else if (record.path.find("\\Papers\\") != std::string::npos || record.path == "C:\\CONFIG.SYS") {
          EXPECT_EQ(data, ReadOs2File(record.path)) << name << ": " << line;
        }
      }
      EXPECT_NE(ReadOs2File(std::string(kArchive) + "\\" + name.substr(0, 8) + ".CMD"), "<missing>") << name;
    }
  }

  // The running pair is the old one or a restored one, both whole, and
  // CONFIG.SYS is whole, naming profiles that are.
  void ExpectRunningWorkplaceWhole() {
    const os2::dos::SystemState state = os2::dos::CurrentSystemState();
    EXPECT_TRUE(IsProfile(state.userProfile)) << state.userProfile;
    EXPECT_TRUE(IsProfile(state.systemProfile)) << state.systemProfile;
    char desktop[CCHMAXPATH] = {};
    ULONG size = sizeof desktop;
    EXPECT_GT(QueryWorkplaceDesktop(state.userProfile.c_str(), state.systemProfile.c_str(), &size, desktop), 0u)
        << state.userProfile;
    const std::string configSys = ReadOs2File("C:\\CONFIG.SYS");
    EXPECT_EQ(WithoutSwitchLines(configSys), WithoutSwitchLines(configSys_));
    for (const std::string& line : test::SplitCrLfLines(configSys)) {
      if (line.rfind("SET USER_INI=", 0) != 0 && line.rfind("SET SYSTEM_INI=", 0) != 0) continue;
      EXPECT_TRUE(IsProfile(line.substr(line.find('=') + 1))) << line;
    }
  }

  std::string configSys_;
  std::mt19937 random_{std::random_device{}()};
};

TEST_F(CrashSafetyTest, KilledBackupsAndRestoresLeaveNothingHalfWritten) {
  const double backup = RunToEnd({WDDESK_CRASH_RUNNER, "backup"});
  ASSERT_GT(backup, 0) << "an uninterrupted backup";
  const std::string set = std::string(kArchive) + "\\R0000000.CTL";
  ASSERT_GT(ReadOs2File(set).size(), 0u);

  std::uniform_real_distribution<double> backupKill(0, backup * 1.2);
  for (int round = 0; round < Rounds(); ++round) {
    ASSERT_NO_FATAL_FAILURE(RunAndKill({WDDESK_CRASH_RUNNER, "backup"}, backupKill(random_)));
    ExpectEverySetComplete();
    if (HasFailure()) return;
  }

  const double restore = RunToEnd({WDDESK_CRASH_RUNNER, "restore", set});
  ASSERT_GT(restore, 0) << "an uninterrupted restore";
  ExpectRunningWorkplaceWhole();
  std::uniform_real_distribution<double> restoreKill(0, restore * 1.2);
  for (int round = 0; round < Rounds(); ++round) {
    ASSERT_NO_FATAL_FAILURE(RunAndKill({WDDESK_CRASH_RUNNER, "restore", set}, restoreKill(random_)));
    ExpectRunningWorkplaceWhole();
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace wddesk
