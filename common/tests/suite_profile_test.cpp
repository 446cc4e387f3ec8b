#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "common/suite_profile.h"
#include "test_running_profiles.h"

namespace common {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;
using os2::test::ScopedVariable;
using os2::test::WriteProfileString;

std::optional<std::string> UserEntry(const char* key) {
  ULONG size = 0;
  if (!PrfQueryProfileSize(HINI_USERPROFILE, "Kessaly", key, &size)) return std::nullopt;
  std::string bytes(size, '\0');
  PrfQueryProfileData(HINI_USERPROFILE, "Kessaly", key, bytes.data(), &size);
  bytes.resize(size);
  return bytes;
}

class SuiteProfileTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    CloseSuiteProfile();
    fs::create_directories(prefix.DriveDir('C') / "KSY");
  }
  void TearDown() override { CloseSuiteProfile(); }

  static constexpr char kSuite[] = "C:\\KSY\\KSY.INI";
  ScopedVariable noKsypath{"KSYPATH", std::nullopt};
};

TEST_F(SuiteProfileTest, WithoutAPathTheStationNameComesFromTheUsersOwnProfileOrStaysEmpty) {
  EXPECT_EQ(LocateSuiteProfile(0, nullptr), 0u);
  char name[kStationNameSize] = {};
  EXPECT_EQ(StationName(sizeof name, name), 0u);
  EXPECT_STREQ(name, "");

  PrfWriteProfileString(HINI_USERPROFILE, "Kessaly", "StationName", "DESK7");
  EXPECT_EQ(StationName(sizeof name, name), sizeof "DESK7");
  EXPECT_STREQ(name, "DESK7");
}

TEST_F(SuiteProfileTest, KsypathIsOpenedOnFirstAccessAndRecordedUnderIniFile) {
  WriteProfileString(kSuite, "Kessaly", "StationName", "ALPHA");
  os2::test::SetSystemVariable("KSYPATH", kSuite);
  EXPECT_EQ(LocateSuiteProfile(0, nullptr), sizeof kSuite);
  EXPECT_FALSE(UserEntry("INIFile")) << "asking for the length records nothing";

  char name[kStationNameSize] = {};
  EXPECT_EQ(StationName(sizeof name, name), sizeof "ALPHA");
  EXPECT_STREQ(name, "ALPHA");
  EXPECT_EQ(UserEntry("INIFile"), std::string(kSuite, sizeof kSuite));

  // The recorded path is found without the variable from now on.
  os2::test::SetSystemVariable("KSYPATH", std::nullopt);
  char path[64] = {};
  EXPECT_EQ(LocateSuiteProfile(sizeof path, path), sizeof kSuite);
  EXPECT_STREQ(path, kSuite);
}

TEST_F(SuiteProfileTest, AStationNameOf70CharactersIsCutTo63) {
  std::string longName(70, 'S');
  for (size_t i = 0; i < longName.size(); ++i) longName[i] = static_cast<char>('A' + i % 26);
  WriteProfileString(kSuite, "Kessaly", "StationName", longName.c_str());
  RememberSuiteProfile(kSuite);

  char name[kStationNameSize] = {};
  EXPECT_EQ(StationName(sizeof name, name), 71u);
  EXPECT_EQ(std::string(name), longName.substr(0, 63));
}

TEST_F(SuiteProfileTest, WritesGoToTheSuiteProfile) {
  RememberSuiteProfile(kSuite);
  WriteSuiteString("StationName", "BETA");
  WriteSuiteString("StationName", nullptr);
  CloseSuiteProfile();
  HINI hini = PrfOpenProfile(0, kSuite);
  char text[16] = {};
  PrfQueryProfileString(hini, "Kessaly", "StationName", "", text, sizeof text);
  PrfCloseProfile(hini);
  EXPECT_STREQ(text, "BETA");
  EXPECT_FALSE(UserEntry("StationName"));
}

TEST_F(SuiteProfileTest, TheLookupIsRetriedWhileNoPathIsFoundThenTheProfileStaysOpen) {
  WriteProfileString(kSuite, "Kessaly", "StationName", "SUITE");
  char name[kStationNameSize] = {};
  EXPECT_EQ(StationName(sizeof name, name), 0u);

  RememberSuiteProfile(kSuite);
  EXPECT_EQ(StationName(sizeof name, name), sizeof "SUITE");
  EXPECT_STREQ(name, "SUITE");

  // Open now: another recorded path is not looked at again.
  fs::create_directories(prefix.DriveDir('C') / "OTHER");
  WriteProfileString("C:\\OTHER\\KSY.INI", "Kessaly", "StationName", "OTHER");
  RememberSuiteProfile("C:\\OTHER\\KSY.INI");
  EXPECT_EQ(StationName(sizeof name, name), sizeof "SUITE");
  EXPECT_STREQ(name, "SUITE");
}

TEST_F(SuiteProfileTest, ASuiteProfileThatCannotBeOpenedMakesEveryAccessDoNothing) {
  PrfWriteProfileString(HINI_USERPROFILE, "Kessaly", "StationName", "USER");
  RememberSuiteProfile("Q:\\NOWHERE\\KSY.INI");
  EXPECT_NE(OpenSuiteProfile(), 0u);

  char name[kStationNameSize] = "unchanged";
  EXPECT_EQ(StationName(sizeof name, name), 0u);
  EXPECT_STREQ(name, "unchanged");
  WriteSuiteString("Written", "no");
  EXPECT_FALSE(UserEntry("Written"));
}

TEST_F(SuiteProfileTest, IconAndSavePathLiveInTheUserProfileAndIgnoreEmptyWrites) {
  char buffer[64] = "prepared";
  EXPECT_EQ(ReadIconPath(sizeof buffer, buffer), 0u);
  EXPECT_STREQ(buffer, "prepared");

  WriteIconPath("C:\\KSY\\ICONS");
  WriteIconPath("");
  WriteIconPath(nullptr);
  WriteSavePath("C:\\KSY\\SAVE");
  WriteSavePath("");
  EXPECT_EQ(ReadIconPath(0, nullptr), sizeof "C:\\KSY\\ICONS");
  EXPECT_EQ(ReadIconPath(sizeof buffer, buffer), sizeof "C:\\KSY\\ICONS");
  EXPECT_STREQ(buffer, "C:\\KSY\\ICONS");
  EXPECT_EQ(ReadSavePath(sizeof buffer, buffer), sizeof "C:\\KSY\\SAVE");
  EXPECT_STREQ(buffer, "C:\\KSY\\SAVE");
  EXPECT_EQ(UserEntry("IconPath"), "C:\\KSY\\ICONS\0"s);
}

}  // namespace
}  // namespace common
