// System information: file systems of drives, DosQuerySysInfo, code pages,
// country formats, date and time.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "dos/dos.h"
#include "dos/host_watch.h"
#include "dos/state.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

class SystemTest : public os2::test::PrefixTest {};

TEST_F(SystemTest, FSAttachAnswersTheDriveTypeAndWhetherItIsRemote) {
  prefix.AddDrive('D', FileSystemType::FAT);
  prefix.AddDrive('J', FileSystemType::JFS);
  prefix.AddDrive('L');
  prefix.Configure([](SystemConfig& config) {
    config.drives['L'].remote = true;
    config.drives['J'].notReady = true;  // attach information needs no access
  });
  struct Case {
    const char* device;
    USHORT type;
    const char* name;
    const char* fsd;
  } cases[] = {
      {"C:", FSAT_LOCALDRV, "C:", "HPFS"},
      {"d:\\", FSAT_LOCALDRV, "D:", "FAT"},
      {"J:\\some\\dir", FSAT_LOCALDRV, "J:", "JFS"},
      {"L:", FSAT_REMOTEDRV, "L:", "HPFS"},
  };
  for (const auto& c : cases) {
    FSQBUFFER2 info;
    ULONG length = sizeof info;
    ASSERT_EQ(DosQueryFSAttach(c.device, 0, FSAIL_QUERYNAME, &info, &length), NO_ERROR) << c.device;
    EXPECT_EQ(info.iType, c.type) << c.device;
    EXPECT_STREQ(info.szName, c.name);
    EXPECT_EQ(info.cbName, std::strlen(c.name));
    EXPECT_STREQ(info.szFSDName, c.fsd);
    EXPECT_EQ(info.cbFSDName, std::strlen(c.fsd));
  }
}

TEST_F(SystemTest, FSAttachRejectsUnknownDrivesLevelsAndShortBuffers) {
  FSQBUFFER2 info;
  ULONG length = sizeof info;
  EXPECT_EQ(DosQueryFSAttach("Q:", 0, FSAIL_QUERYNAME, &info, &length), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSAttach("C", 0, FSAIL_QUERYNAME, &info, &length), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSAttach("C:", 0, 7, &info, &length), ERROR_INVALID_LEVEL);
  length = 4;
  EXPECT_EQ(DosQueryFSAttach("C:", 0, FSAIL_QUERYNAME, &info, &length), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(length, sizeof info);
  // By drive number (3 = C).
  ASSERT_EQ(DosQueryFSAttach("", 3, FSAIL_DRVNUMBER, &info, &length), NO_ERROR);
  EXPECT_STREQ(info.szName, "C:");
}

TEST_F(SystemTest, SysInfoTakesBootDriveAndVersionFromTheSystem) {
  std::array<ULONG, 3> version{};
  ULONG boot = 0;
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), NO_ERROR);
  EXPECT_EQ(boot, 3u);
  ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_REVISION, version.data(), sizeof version),
            NO_ERROR);
  EXPECT_EQ(version[0], 20u);
  EXPECT_EQ(version[1], 45u);

  prefix.AddDrive('E');
  prefix.Configure([](SystemConfig& config) {
    config.bootDrive = 'E';
    config.versionMajor = 20;
    config.versionMinor = 40;
  });
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), NO_ERROR);
  EXPECT_EQ(boot, 5u);
  ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version.data(), 8), NO_ERROR);
  EXPECT_EQ(version[1], 40u);
}

TEST_F(SystemTest, SysInfoRangeLimitsAndClock) {
  std::array<ULONG, QSV_LAST> all{};
  ASSERT_EQ(DosQuerySysInfo(1, QSV_LAST, all.data(), sizeof all), NO_ERROR);
  EXPECT_EQ(all[QSV_MAX_PATH_LENGTH - 1], 260u);
  EXPECT_EQ(all[QSV_MAX_COMP_LENGTH - 1], 255u);
  EXPECT_GT(all[QSV_PAGE_SIZE - 1], 0u);
  const auto now = static_cast<ULONG>(std::time(nullptr));
  EXPECT_LE(now - all[QSV_TIME_LOW - 1], 2u);

  ULONG before = 0, after = 0;
  ASSERT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &before, sizeof before), NO_ERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &after, sizeof after), NO_ERROR);
  EXPECT_GE(after - before, 25u);  // unsigned difference: right across a wrap too

  ULONG one = 0;
  EXPECT_EQ(DosQuerySysInfo(0, 1, &one, sizeof one), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(5, 4, &one, sizeof one), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(1, QSV_LAST + 1, all.data(), sizeof all), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(1, 2, &one, sizeof one), ERROR_BUFFER_OVERFLOW);
}

TEST_F(SystemTest, CodePagesAreTheCurrentOneThenThePreparedOnes) {
  std::array<ULONG, 8> pages{};
  ULONG returned = 0;
  ASSERT_EQ(DosQueryCp(sizeof pages, pages.data(), &returned), NO_ERROR);
  ASSERT_EQ(returned, 3 * sizeof(ULONG));
  EXPECT_EQ(pages[0], 850u);
  EXPECT_EQ(pages[1], 850u);
  EXPECT_EQ(pages[2], 437u);

  ULONG first = 0;
  EXPECT_EQ(DosQueryCp(sizeof first, &first, &returned), ERROR_CPLIST_TOO_SMALL);
  EXPECT_EQ(first, 850u);
  EXPECT_EQ(returned, sizeof first);

  prefix.Configure([](SystemConfig& config) { config.codepage = 437; });
  ASSERT_EQ(DosQueryCp(sizeof pages, pages.data(), &returned), NO_ERROR);
  EXPECT_EQ(returned, 2 * sizeof(ULONG));
}

TEST_F(SystemTest, CountryInfoFollowsTheSystemFormats) {
  COUNTRYCODE current;
  COUNTRYINFO info;
  ULONG returned = 0;
  ASSERT_EQ(DosQueryCtryInfo(sizeof info, &current, &info, &returned), NO_ERROR);
  EXPECT_EQ(returned, sizeof info);
  EXPECT_EQ(info.country, 1u);
  EXPECT_EQ(info.codepage, 850u);
  EXPECT_EQ(info.fsDateFmt, 0u);
  EXPECT_STREQ(info.szDateSeparator, "/");
  EXPECT_STREQ(info.szTimeSeparator, ":");
  EXPECT_EQ(info.fsTimeFmt, 0);
  EXPECT_STREQ(info.szDecimal, ".");
  EXPECT_STREQ(info.szThousandsSeparator, ",");
  EXPECT_STREQ(info.szCurrency, "$");

  prefix.Configure([](SystemConfig& config) {
    config.country.dateOrder = DateOrder::YMD;
    config.country.dateSeparator = '-';
    config.country.clock24 = true;
    config.country.timeSeparator = '.';
  });
  ASSERT_EQ(DosQueryCtryInfo(sizeof info, &current, &info, &returned), NO_ERROR);
  EXPECT_EQ(info.fsDateFmt, 2u);
  EXPECT_STREQ(info.szDateSeparator, "-");
  EXPECT_EQ(info.fsTimeFmt, 1);
  EXPECT_STREQ(info.szTimeSeparator, ".");

  COUNTRYCODE other{49, 0};
  EXPECT_EQ(DosQueryCtryInfo(sizeof info, &other, &info, &returned), ERROR_NO_COUNTRY_OR_CODEPAGE);
  COUNTRYCODE foreignPage{0, 1252};
  EXPECT_EQ(DosQueryCtryInfo(sizeof info, &foreignPage, &info, &returned), ERROR_NO_COUNTRY_OR_CODEPAGE);
  EXPECT_EQ(DosQueryCtryInfo(8, &current, &info, &returned), ERROR_NLS_TABLE_TRUNCATED);
  EXPECT_EQ(returned, 8u);
}

TEST_F(SystemTest, DateTimeIsTheLocalTime) {
  DATETIME now;
  std::tm local{};
  for (int attempt = 0; attempt < 2; ++attempt) {  // again if the day changed meanwhile
    ASSERT_EQ(DosGetDateTime(&now), NO_ERROR);
    std::time_t host = std::time(nullptr);
    localtime_r(&host, &local);
    if (now.day == local.tm_mday) break;
  }
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_EQ(now.day, local.tm_mday);
  EXPECT_EQ(now.weekday, local.tm_wday);
  EXPECT_LT(now.hundredths, 100);
  EXPECT_EQ(now.timezone, -local.tm_gmtoff / 60);
}

TEST_F(SystemTest, BeepChecksTheFrequency) {
  EXPECT_EQ(DosBeep(10, 1), ERROR_INVALID_FREQUENCY);
  EXPECT_EQ(DosBeep(440, 1), NO_ERROR);
}

}  // namespace

namespace {

// Another process's system start rewrites the state file; this process must
// see it even when the new file carries the old one's modification time.
TEST_F(SystemTest, StateWrittenElsewhereIsSeenEvenWithinOneTimestampTick) {
  SystemState state = CurrentSystemState();
  state.userProfile = "C:\\OS2\\FIRST.INI";
  ASSERT_EQ(UpdateSystemState(state), NO_ERROR);
  ASSERT_EQ(CurrentSystemState().userProfile, "C:\\OS2\\FIRST.INI");
  const fs::path file = SystemStatePath(PrefixDirectory());
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  state.userProfile = "C:\\OS2\\SECOND.INI";
  ASSERT_EQ(SaveSystemState(PrefixDirectory(), state), NO_ERROR);  // as another process does
  const struct timespec same[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), same, 0), 0);
  EXPECT_EQ(CurrentSystemState().userProfile, "C:\\OS2\\SECOND.INI");
}

// One call of the layer looks at the state once: another process's change
// counts from the next call on, this process's own change at once.
TEST_F(SystemTest, OneLookSeesItsOwnStateChangesAndOthersFromTheNextLookOn) {
  SystemState state = CurrentSystemState();
  state.userProfile = "C:\\OS2\\FIRST.INI";
  ASSERT_EQ(UpdateSystemState(state), NO_ERROR);
  {
    HostWatchScope look;
    EXPECT_EQ(SharedSystemState()->userProfile, "C:\\OS2\\FIRST.INI");
    state.userProfile = "C:\\OS2\\OWN.INI";
    ASSERT_EQ(UpdateSystemState(state), NO_ERROR);
    EXPECT_EQ(SharedSystemState()->userProfile, "C:\\OS2\\OWN.INI");
    state.userProfile = "C:\\OS2\\OTHERS.INI";
    ASSERT_EQ(SaveSystemState(PrefixDirectory(), state), NO_ERROR);  // as another process does
    EXPECT_EQ(SharedSystemState()->userProfile, "C:\\OS2\\OWN.INI");
    HostWatchScope::LookAgain();
    EXPECT_EQ(SharedSystemState()->userProfile, "C:\\OS2\\OTHERS.INI");
  }
  state.userProfile = "C:\\OS2\\LATER.INI";
  ASSERT_EQ(SaveSystemState(PrefixDirectory(), state), NO_ERROR);
  HostWatchScope nextCall;
  EXPECT_EQ(SharedSystemState()->userProfile, "C:\\OS2\\LATER.INI");
}

}  // namespace
