#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/workplace_profiles.h"
#include "settings/workplace_settings.h"
#include "test_running_profiles.h"

namespace wddesk {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// Everything a profile holds, in its own order: application -> key -> bytes.
using Contents = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

std::vector<std::string> Names(HINI hini, const char* app) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(hini, app, nullptr, &size)) return {};
  std::vector<char> block(size + 1, '\0');
  ULONG length = size;
  PrfQueryProfileData(hini, app, nullptr, block.data(), &length);
  return SplitNameList(block);
}

Contents ReadContents(HAB hab, const char* path) {
  HINI hini = PrfOpenProfile(hab, path);
  EXPECT_NE(hini, 0u) << path;
  Contents contents;
  for (const std::string& app : Names(hini, nullptr)) {
    auto& keys = contents.emplace_back(app, std::vector<std::pair<std::string, std::string>>{}).second;
    for (const std::string& key : Names(hini, app.c_str())) {
      ULONG size = 0;
      PrfQueryProfileSize(hini, app.c_str(), key.c_str(), &size);
      std::string bytes(size, '\0');
      PrfQueryProfileData(hini, app.c_str(), key.c_str(), bytes.data(), &size);
      bytes.resize(size);
      keys.emplace_back(key, bytes);
    }
  }
  PrfCloseProfile(hini);
  return contents;
}

void WriteContents(HAB hab, const char* path, const Contents& contents) {
  HINI hini = PrfOpenProfile(hab, path);
  ASSERT_NE(hini, 0u) << path;
  for (const auto& [app, keys] : contents)
    for (const auto& [key, bytes] : keys)
      PrfWriteProfileData(hini, app.c_str(), key.c_str(), bytes.data(), static_cast<ULONG>(bytes.size()));
  PrfCloseProfile(hini);
}

class WorkplaceProfilesTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    hab = WinInitialize(0);
    fs::create_directories(prefix.DriveDir('C') / "WORK");
    TheWorkplaceSettings() = WorkplaceSettings{};
    WriteContents(hab, kSource, source);
  }
  void TearDown() override {
    TheWorkplaceSettings() = WorkplaceSettings{};
    WinTerminate(hab);
  }

  static constexpr char kSource[] = "C:\\WORK\\SOURCE.INI";
  static constexpr char kTarget[] = "C:\\WORK\\TARGET.INI";
  const Contents source = {
      {"PM_Colors", {{"Background", "0 0 128\0"s}, {"Empty", ""s}}},
      {"PM_Fonts", {{"Courier", "\x01\0\x02\0"s}, {"Helv", "8.Helv\0"s}}},
  };
  HAB hab = 0;
};

TEST_F(WorkplaceProfilesTest, RoleWordsAreRecognisedAtTheStartInAnyCase) {
  const struct {
    const char* role;
    HINI handle;
  } cases[] = {
      {"user", HINI_USERPROFILE},     {"USER", HINI_USERPROFILE},       {"UsEr_PROFILE", HINI_USERPROFILE},
      {"system", HINI_SYSTEMPROFILE}, {"SYSTEM", HINI_SYSTEMPROFILE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    HINI hini = OpenProfileByRole(hab, c.role);
    EXPECT_EQ(hini, c.handle);
    CloseProfileByRole(hini);
  }
  // The running profiles were neither opened nor closed: they still answer.
  char text[16] = {};
  PrfQueryProfileString(HINI_USERPROFILE, "PM_Test", "Profile", "", text, sizeof text);
  EXPECT_STREQ(text, "user");
}

TEST_F(WorkplaceProfilesTest, NewRolesOpenTheRecordsProfilesAndNeedThem) {
  EXPECT_EQ(OpenProfileByRole(hab, "NEWUSER"), 0u);
  EXPECT_EQ(OpenProfileByRole(hab, "newsystem"), 0u);

  TheWorkplaceSettings().SetUserProfile(kTarget);
  TheWorkplaceSettings().SetSystemProfile(kSource);
  EXPECT_EQ(CopyProfileContents(hab, "NEWSYSTEM", "newuser"), TRUE);
  EXPECT_EQ(ReadContents(hab, kTarget), source);
}

TEST_F(WorkplaceProfilesTest, CopyingIntoANewPathCreatesItWithExactlyTheCopiedEntries) {
  ASSERT_FALSE(fs::exists(prefix.DriveDir('C') / "WORK" / "TARGET.INI"));
  EXPECT_EQ(CopyProfileContents(hab, kSource, kTarget), TRUE);
  EXPECT_TRUE(fs::exists(prefix.DriveDir('C') / "WORK" / "TARGET.INI"));
  EXPECT_EQ(ReadContents(hab, kTarget), source);

  EXPECT_EQ(CopyProfileApplication(hab, kSource, "C:\\WORK\\FONTS.INI", "PM_Fonts"), TRUE);
  EXPECT_EQ(ReadContents(hab, "C:\\WORK\\FONTS.INI"), Contents(source.begin() + 1, source.end()));
}

TEST_F(WorkplaceProfilesTest, AnApplicationIsMergedIntoTheTarget) {
  WriteContents(hab, kTarget, {{"PM_Fonts", {{"Helv", "old\0"s}, {"Mine", "kept\0"s}}}, {"Other", {{"K", "v"}}}});
  EXPECT_EQ(CopyProfileApplication(hab, kSource, kTarget, "PM_Fonts"), TRUE);
  Contents expected = {
      {"PM_Fonts", {{"Helv", "8.Helv\0"s}, {"Mine", "kept\0"s}, {"Courier", "\x01\0\x02\0"s}}},
      {"Other", {{"K", "v"}}},
  };
  EXPECT_EQ(ReadContents(hab, kTarget), expected);
}

TEST_F(WorkplaceProfilesTest, AMissingApplicationGives3AndLeavesTheTargetAlone) {
  const Contents before = {{"Other", {{"K", "v"}}}};
  WriteContents(hab, kTarget, before);
  std::string bytesBefore = prefix.ReadHostFile(fs::relative(prefix.DriveDir('C') / "WORK" / "TARGET.INI", prefix.dir()));
  EXPECT_EQ(CopyProfileApplication(hab, kSource, kTarget, "PM_Missing"), kCopyNoKeys);
  EXPECT_EQ(ReadContents(hab, kTarget), before);
  EXPECT_EQ(prefix.ReadHostFile(fs::relative(prefix.DriveDir('C') / "WORK" / "TARGET.INI", prefix.dir())),
            bytesBefore);
}

TEST_F(WorkplaceProfilesTest, ProfilesThatCannotBeOpenedGive1Or2) {
  EXPECT_EQ(CopyProfileApplication(hab, "Q:\\NO\\SOURCE.INI", kTarget, "PM_Fonts"), kCopySourceNotOpened);
  EXPECT_EQ(CopyProfileContents(hab, "Q:\\NO\\SOURCE.INI", kTarget), kCopySourceNotOpened);
  EXPECT_EQ(CopyProfileApplication(hab, kSource, "Q:\\NO\\TARGET.INI", "PM_Fonts"), kCopyTargetNotOpened);
  EXPECT_EQ(CopyProfileContents(hab, kSource, "Q:\\NO\\TARGET.INI"), kCopyTargetNotOpened);
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "WORK" / "TARGET.INI"));
}

// A profile opened by path writes back only when its last handle closes, so
// a source left open would keep this write off the disk.
TEST_F(WorkplaceProfilesTest, ATargetThatCannotBeOpenedLeavesTheSourceClosed) {
  EXPECT_EQ(CopyProfileApplication(hab, kSource, "Q:\\NO\\TARGET.INI", "PM_Fonts"), kCopyTargetNotOpened);
  EXPECT_EQ(CopyProfileContents(hab, kSource, "Q:\\NO\\TARGET.INI"), kCopyTargetNotOpened);
  HINI hini = PrfOpenProfile(hab, kSource);
  ASSERT_NE(hini, 0u);
  PrfWriteProfileString(hini, "Probe", "Written", "on-disk-marker");
  PrfCloseProfile(hini);
  std::string onDisk = prefix.ReadHostFile(fs::relative(prefix.DriveDir('C') / "WORK" / "SOURCE.INI", prefix.dir()));
  EXPECT_NE(onDisk.find("on-disk-marker"), std::string::npos);
}

TEST_F(WorkplaceProfilesTest, AnEmptySourceGives1) {
  WriteContents(hab, "C:\\WORK\\EMPTY.INI", {});
  EXPECT_EQ(CopyProfileContents(hab, "C:\\WORK\\EMPTY.INI", kTarget), kCopySourceNotOpened);
}

TEST_F(WorkplaceProfilesTest, CopyProfileKeyCopiesExactBytesAndNothingForAMissingKey) {
  HINI from = PrfOpenProfile(hab, kSource);
  HINI to = PrfOpenProfile(hab, kTarget);
  EXPECT_EQ(CopyProfileKey(from, to, "PM_Fonts", "Courier"), TRUE);
  EXPECT_EQ(CopyProfileKey(from, to, "PM_Colors", "Empty"), TRUE);
  EXPECT_EQ(CopyProfileKey(from, to, "PM_Fonts", "Missing"), FALSE);
  PrfCloseProfile(from);
  PrfCloseProfile(to);
  Contents expected = {{"PM_Fonts", {{"Courier", "\x01\0\x02\0"s}}}, {"PM_Colors", {{"Empty", ""s}}}};
  EXPECT_EQ(ReadContents(hab, kTarget), expected);
}

TEST_F(WorkplaceProfilesTest, ARunningProfileCopiesIntoAFile) {
  EXPECT_EQ(CopyProfileApplication(hab, "USER", kTarget, "PM_Test"), TRUE);
  EXPECT_EQ(ReadContents(hab, kTarget), (Contents{{"PM_Test", {{"Profile", "user\0"s}}}}));
}

}  // namespace
}  // namespace wddesk
