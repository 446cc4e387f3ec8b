// os2ctl ini and running, run as a separate program on a test prefix.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/state.h"
#include "prf/prf.h"
#include "test_prefix.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
};

class ProfileVerbsTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(prefix.DriveDir('C') / "OS2");
    os2::dos::SystemState state = os2::dos::CurrentSystemState();
    state.userProfile = "C:\\OS2\\OS2.INI";
    state.systemProfile = "C:\\OS2\\OS2SYS.INI";
    os2::dos::UpdateSystemState(state);
  }

  Outcome Os2ctl(const std::vector<std::string>& words) {
    std::string command = OS2CTL_PATH;
    for (const std::string& word : words) command += " '" + word + "'";
    command += " 2>/dev/null";
    Outcome run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
};

TEST_F(ProfileVerbsTest, SetGetAndDump) {
  EXPECT_EQ(Os2ctl({"ini", "set", "C:\\A.INI", "App", "Key", "some text"}).exitCode, 0);
  Outcome get = Os2ctl({"ini", "get", "c:\\a.ini", "App", "Key"});
  EXPECT_EQ(get.exitCode, 0);
  EXPECT_EQ(get.out, std::string("some text\0", 10));
  EXPECT_EQ(Os2ctl({"ini", "get", "C:\\A.INI", "App", "Other"}).exitCode, 1);

  HINI hini = PrfOpenProfile(0, "C:\\A.INI");
  const char binary[] = {1, 2, 'a'};
  PrfWriteProfileData(hini, "App", "Bin", binary, sizeof binary);
  PrfCloseProfile(hini);
  Outcome dump = Os2ctl({"ini", "dump", "C:\\A.INI"});
  EXPECT_EQ(dump.exitCode, 0);
  EXPECT_EQ(dump.out, "[App]\n  Key = \"some text\"\n  Bin = hex 01 02 61\n");
}

TEST_F(ProfileVerbsTest, RunningPairByNameAndByWord) {
  EXPECT_EQ(Os2ctl({"ini", "set", "USER", "U", "k", "v"}).exitCode, 0);
  EXPECT_EQ(Os2ctl({"ini", "set", "system", "S", "k", "w"}).exitCode, 0);
  char value[8];
  EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "U", "k", nullptr, value, sizeof value), 2u);
  EXPECT_EQ(PrfQueryProfileString(HINI_SYSTEMPROFILE, "S", "k", nullptr, value, sizeof value), 2u);
  Outcome running = Os2ctl({"running"});
  EXPECT_EQ(running.exitCode, 0);
  EXPECT_EQ(running.out, "C:\\OS2\\OS2.INI\nC:\\OS2\\OS2SYS.INI\n");
}

TEST_F(ProfileVerbsTest, BadArgumentsGiveUsage) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"ini"}, {"ini", "get", "C:\\A.INI"}, {"ini", "frob", "C:\\A.INI"}, {"running", "extra"}})
    EXPECT_EQ(Os2ctl(words).exitCode, 2) << words.back();
}

}  // namespace
