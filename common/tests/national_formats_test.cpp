// Dates, times and log time stamps in the national formats, and where the
// formats come from: the country information, overridden by PM_National.
#include <gtest/gtest.h>

#include <string>

#include "common/national_formats.h"
#include "dos/os2err.h"
#include "dos/state.h"
#include "prf/prf.h"
#include "test_prefix.h"

using namespace common;

namespace {

DATETIME At(USHORT year, UCHAR month, UCHAR day, UCHAR hours, UCHAR minutes, UCHAR seconds) {
  DATETIME dateTime{};
  dateTime.year = year;
  dateTime.month = month;
  dateTime.day = day;
  dateTime.hours = hours;
  dateTime.minutes = minutes;
  dateTime.seconds = seconds;
  return dateTime;
}

NationalFormats Formats(ULONG dateOrder, char dateSeparator, BOOL clock24, char timeSeparator) {
  return NationalFormats{dateOrder, dateSeparator, clock24, timeSeparator};
}

TEST(FormatDate, NationalOrderAndSeparator) {
  struct Case {
    ULONG order;
    char separator;
    const char* expected;
  } cases[] = {
      {kDateDayMonthYear, '.', "31.05.1996"},
      {kDateYearMonthDay, '-', "1996-05-31"},
      {kDateMonthDayYear, '/', "05/31/1996"},
      {7, '-', "1996-05-31"},  // any other order is year first
  };
  const DATETIME may31 = At(1996, 5, 31, 14, 3, 7);
  for (const Case& c : cases)
    EXPECT_EQ(FormatDate(may31, Formats(c.order, c.separator, TRUE, ':')), c.expected) << c.order;
  EXPECT_EQ(FormatDate(At(2001, 2, 3, 0, 0, 0), Formats(kDateDayMonthYear, '.', TRUE, ':')),
            "03.02.2001");
}

TEST(FormatTime, TwelveAndTwentyFourHourClocks) {
  struct Case {
    BOOL clock24;
    UCHAR hours;
    const char* expected;
  } cases[] = {
      {FALSE, 0, "12:03:07 AM"},  {FALSE, 1, "01:03:07 AM"},  {FALSE, 11, "11:03:07 AM"},
      {FALSE, 12, "12:03:07 PM"}, {FALSE, 13, "01:03:07 PM"}, {FALSE, 23, "11:03:07 PM"},
      {TRUE, 0, "00:03:07   "},   {TRUE, 14, "14:03:07   "},  {TRUE, 23, "23:03:07   "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatTime(At(1996, 5, 31, c.hours, 3, 7), Formats(0, '/', c.clock24, ':')),
              c.expected)
        << int(c.hours) << (c.clock24 ? " 24h" : " 12h");
  EXPECT_EQ(FormatTime(At(1996, 5, 31, 9, 8, 7), Formats(0, '/', TRUE, '.')), "09.08.07   ");
}

TEST(FormatTimestamp, AlwaysYearFirstOnATwentyFourHourClock) {
  const DATETIME may31 = At(1996, 5, 31, 14, 3, 7);
  for (ULONG order : {kDateMonthDayYear, kDateDayMonthYear, kDateYearMonthDay})
    for (BOOL clock24 : {FALSE, TRUE})
      EXPECT_EQ(FormatTimestamp(may31, Formats(order, '-', clock24, ':')), "1996-05-31  14:03:07   ")
          << order << clock24;
  EXPECT_EQ(FormatTimestamp(At(2000, 1, 2, 3, 4, 5), Formats(0, '.', FALSE, '.')),
            "2000.01.02  03.04.05   ");
}

// The running profile pair of a test prefix, with PM_National where asked.
class NationalFormatsTest : public os2::test::PrefixTest {
 protected:
  static constexpr const char* kUserProfile = "C:\\OS2\\OS2.INI";
  static constexpr const char* kSystemProfile = "C:\\OS2\\OS2SYS.INI";

  void SetUp() override {
    prefix.Configure([](os2::dos::SystemConfig& config) {
      config.country.dateOrder = os2::dos::DateOrder::MDY;
      config.country.dateSeparator = '/';
      config.country.clock24 = false;
      config.country.timeSeparator = ':';
    });
    std::filesystem::create_directories(prefix.DriveDir('C') / "OS2");
    WriteNational(kUserProfile, {});
    WriteNational(kSystemProfile, {});
    os2::dos::SystemState state = os2::dos::CurrentSystemState();
    state.userProfile = kUserProfile;
    state.systemProfile = kSystemProfile;
    ASSERT_EQ(os2::dos::UpdateSystemState(state), NO_ERROR);
  }

  // Writes the keys given (key, value pairs) under PM_National, or only an
  // unrelated application when there are none.
  void WriteNational(const char* profileName,
                     std::initializer_list<std::pair<const char*, const char*>> keys) {
    HAB hab = WinInitialize(0);
    HINI profile = PrfOpenProfile(hab, profileName);
    ASSERT_NE(profile, 0u) << profileName;
    ASSERT_TRUE(PrfWriteProfileString(profile, "PM_Other", "Key", "value"));
    for (const auto& [key, value] : keys)
      ASSERT_TRUE(PrfWriteProfileString(profile, "PM_National", key, value)) << key;
    ASSERT_TRUE(PrfCloseProfile(profile));
  }

  std::string Formatted() {
    LoadNationalFormats();
    const DATETIME may31 = At(1996, 5, 31, 14, 3, 7);
    return FormatDate(may31) + "|" + FormatTime(may31);
  }
};

TEST_F(NationalFormatsTest, CountryInformationWithoutPmNational) {
  EXPECT_EQ(Formatted(), "05/31/1996|02:03:07 PM");
  prefix.Configure([](os2::dos::SystemConfig& config) {
    config.country.dateOrder = os2::dos::DateOrder::DMY;
    config.country.dateSeparator = '.';
    config.country.clock24 = true;
    config.country.timeSeparator = '.';
  });
  EXPECT_EQ(Formatted(), "31.05.1996|14.03.07   ");
}

TEST_F(NationalFormatsTest, PmNationalOverridesTheCountry) {
  WriteNational(kSystemProfile, {{"iDate", "1"}, {"sDate", "."}, {"iTime", "1"}, {"sTime", "."}});
  EXPECT_EQ(Formatted(), "31.05.1996|14.03.07   ");
  WriteNational(kSystemProfile, {{"iDate", "2"}, {"sDate", "-"}});
  EXPECT_EQ(Formatted(), "1996-05-31|14.03.07   ");
}

TEST_F(NationalFormatsTest, KeysMissingFromPmNational) {
  // With the application present, a missing iDate or iTime reads as 0 and a
  // missing separator keeps the country's.
  prefix.Configure([](os2::dos::SystemConfig& config) {
    config.country.dateOrder = os2::dos::DateOrder::YMD;
    config.country.clock24 = true;
  });
  WriteNational(kSystemProfile, {{"sTime", "."}});
  EXPECT_EQ(Formatted(), "05/31/1996|02.03.07 PM");
}

TEST_F(NationalFormatsTest, UserProfileCountsOnlyWhenTheSystemProfileHasNone) {
  WriteNational(kUserProfile, {{"iDate", "1"}, {"sDate", "."}});
  EXPECT_EQ(Formatted(), "31.05.1996|02:03:07 PM");
  WriteNational(kSystemProfile, {{"iDate", "2"}, {"sDate", "-"}});
  EXPECT_EQ(Formatted(), "1996-05-31|02:03:07 PM");
}

TEST_F(NationalFormatsTest, FormattersLoadOnFirstUseAndKeepTheSet) {
  WriteNational(kSystemProfile, {{"iDate", "1"}, {"sDate", "."}});
  EXPECT_EQ(Formatted(), "31.05.1996|02:03:07 PM");
  WriteNational(kSystemProfile, {{"iDate", "2"}, {"sDate", "-"}});
  // Not refreshed until loaded again.
  EXPECT_EQ(FormatDate(At(1996, 5, 31, 0, 0, 0)), "31.05.1996");
}

}  // namespace
