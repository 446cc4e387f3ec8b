// A booted test system for tests that run WDDESK as a user runs it:
// separate processes, unattended, with the system looked at after each run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "dos/provision.h"
#include "dos/state.h"
#include "program_runner.h"
#include "test_prefix.h"

namespace wddesk::test {

namespace fs = std::filesystem;

inline constexpr char kLog[] = "C:\\WD.LOG";
inline const std::string kLogArgument = std::string("/LOG=") + kLog;

class BootedSystemTest : public os2::test::PrefixTest {
 protected:
  // A system as os2ctl init leaves it: profiles built, shell started, C:\Desktop there.
  void SetUp() override {
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    ASSERT_TRUE(fs::is_directory(Host("Desktop")));
  }

  fs::path Host(const std::string& relative) const { return prefix.DriveDir('C') / relative; }
  std::string Log() const { return prefix.ReadHostFile("drives/C/WD.LOG"); }
  std::string ConfigSys() const { return prefix.ReadHostFile("drives/C/CONFIG.SYS"); }

  // Control files of the archive sets in a directory of drive C.
  size_t ArchiveSets(const std::string& directory) const {
    const std::regex controlFile("R[0-9]{7}\\.CTL");
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Host(directory), ec))
      if (std::regex_match(entry.path().filename().string(), controlFile)) ++count;
    return count;
  }

  static std::pair<std::string, std::string> RunningPair() {
    const os2::dos::SystemState state = os2::dos::CurrentSystemState();
    return {state.userProfile, state.systemProfile};
  }

  // The raw value of a settings profile entry; "<missing>" when it is not there.
  static std::string SettingsValue(const std::string& application, const std::string& key) {
    const ProgramResult got = RunOs2ctl({"ini", "get", "C:\\WENDARO.INI", application, key});
    return got.exitCode == 0 ? got.output : "<missing>";
  }

  static std::string OnlineEntry(const std::string& user, const std::string& system, const std::string& desktop) {
    return user + '\0' + system + '\0' + desktop + '\0' + '\0' + '\0';
  }
};

}  // namespace wddesk::test
