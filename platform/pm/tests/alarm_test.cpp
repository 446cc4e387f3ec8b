// WinAlarm: every kind recorded, a beep unless the user turned beeps off.
#include <gtest/gtest.h>

#include <thread>

#include "pm/pmwin.h"
#include "pm/recording.h"
#include "test_running_profiles.h"

namespace {

class AlarmTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    os2::test::MakeRunningProfiles(prefix);
    os2::pm::ClearRecordedAlarms();
  }
};

TEST_F(AlarmTest, RecordsEveryKindAndBeepsUnlessBeepIsZero) {
  struct Case {
    const char* beep;  // PM_ControlPanel Beep, null: no entry
    ULONG sounded;
  };
  const Case cases[] = {{nullptr, 3}, {"1", 3}, {"0", 0}};
  for (const Case& c : cases) {
    os2::pm::ClearRecordedAlarms();
    if (c.beep != nullptr) {
      ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_ControlPanel", "Beep", c.beep));
    }
    for (ULONG kind : {WA_ERROR, WA_NOTE, WA_WARNING}) EXPECT_TRUE(WinAlarm(HWND_DESKTOP, kind));
    EXPECT_EQ(os2::pm::RecordedAlarms(), (std::vector<ULONG>{WA_ERROR, WA_NOTE, WA_WARNING}));
    EXPECT_EQ(os2::pm::SoundedAlarms(), c.sounded) << (c.beep ? c.beep : "none");
  }
}

TEST_F(AlarmTest, AWorkerMaySoundOne) {
  std::thread worker([] { WinAlarm(HWND_DESKTOP, WA_ERROR); });
  worker.join();
  EXPECT_EQ(os2::pm::RecordedAlarms(), (std::vector<ULONG>{WA_ERROR}));
  EXPECT_EQ(os2::pm::SoundedAlarms(), 1u);
}

}  // namespace
