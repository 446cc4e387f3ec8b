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
#include "wps/object_store.h"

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

// What the platform stores is shown decoded; what it cannot tell, in hex.
TEST_F(ProfileVerbsTest, DumpDecodesKnownValues) {
  os2::wps::ObjectRecord record;
  record.className = "WPProgram";
  record.values[{"WPProgramRef", 5}] = {std::byte('E'), std::byte('.'), std::byte('E'), std::byte('X'),
                                        std::byte('E'), std::byte(0)};
  const os2::wps::Bytes recordBytes = os2::wps::EncodeObjectRecord(record);
  // BLOCK1: highest handle 2, a stamp, DRIV C:, the root and one folder.
  std::string block("\x02\x00\x34\x12", 4);
  auto record16 = [&block](const char* tag, USHORT handle, USHORT parent, const std::string& name) {
    block += tag;
    block += std::string("\x01\x00", 2);
    block += std::string{static_cast<char>(handle), 0, static_cast<char>(parent), 0};
    block += std::string(20, '\0');
    block += std::string{static_cast<char>(name.size()), 0};
    block += name + '\0';
  };
  record16("DRIV", 1, 0, "C:");
  record16("NODE", 1, 0, "C:");
  record16("NODE", 2, 1, "Desktop");
  const struct {
    const char* app;
    const char* key;
    std::string value;
  } entries[] = {
      {"Text", "String", std::string("C:\\OS2\0", 7)},
      {"Text", "Empty", std::string("\0", 1)},
      {"Numbers", "Count", std::string("\xD2\x04\x00\x00", 4)},
      {"Desktops", "Work", std::string("C:\\W.INI\0C:\\WS.INI\0C:\\Work\0\0\0", 29)},
      {"PM_Workplace:Handles0", "BLOCK1", block},
      {"PM_Abstract:Objects", "1A", std::string(reinterpret_cast<const char*>(recordBytes.data()), recordBytes.size())},
      {"PM_Abstract:FldrContent", "2", std::string("\x1A\x00\x02\x00\x1B\x00\x02\x00", 8)},
      {"Other", "Bytes", std::string("\x01\x02\xFF", 3)},
  };
  HINI hini = PrfOpenProfile(0, "C:\\D.INI");
  for (const auto& entry : entries)
    PrfWriteProfileData(hini, entry.app, entry.key, const_cast<char*>(entry.value.data()),
                        static_cast<ULONG>(entry.value.size()));
  ASSERT_TRUE(PrfCloseProfile(hini));
  Outcome dump = Os2ctl({"ini", "dump", "C:\\D.INI"});
  EXPECT_EQ(dump.exitCode, 0);
  EXPECT_EQ(dump.out,
            "[Text]\n"
            "  String = \"C:\\OS2\"\n"
            "  Empty = \"\"\n"
            "[Numbers]\n"
            "  Count = number 1234 (0x000004D2)\n"
            "[Desktops]\n"
            "  Work = list \"C:\\W.INI\", \"C:\\WS.INI\", \"C:\\Work\"\n"
            "[PM_Workplace:Handles0]\n"
            "  BLOCK1 = handle block, " + std::to_string(block.size()) + " bytes, 2 records, highest handle given 2\n"
            "      0001 in 0000 \"C:\"\n"
            "      0002 in 0001 \"Desktop\"\n"
            "[PM_Abstract:Objects]\n"
            "  1A = object record of class \"WPProgram\"\n"
            "      WPProgramRef 5 = \"E.EXE\"\n"
            "[PM_Abstract:FldrContent]\n"
            "  2 = handles 0x2001A 0x2001B\n"
            "[Other]\n"
            "  Bytes = hex 01 02 FF\n");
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
