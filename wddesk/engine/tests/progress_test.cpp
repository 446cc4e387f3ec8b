/*
 * Checks the string table and the path of a progress line from the reporting calls to the window's
 * queue and the log file. The progress window, the alarm and the station name are set for the
 * whole process, so a test installs its own and the fixture takes them away again. The stop flag
 * is tested on its own, set from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "backup_test_support.h"
#include "engine/progress.h"
#include "engine/strings.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"

namespace wddesk {
namespace {

TEST(StringTable, TextsAsTheProgramShowsThem) {
  struct Case {
    ULONG id;
    const char* text;
  } cases[] = {
      {kStrDataFileAllocated, "Data file  %s allocated"},
      {kStrConfirmRestore, "Preparing to restore workplace image \r%s\n\rAre you sure ?"},
      {kStrCleaningUp, "Cleaning up backup directory..."},
      {kStrErrorOnLine, "Error %d occurred on line %d"},
      {kStrHelpLibrary, "WDDESK.HLP"},
  };
  for (const Case& c : cases) EXPECT_EQ(WddeskString(c.id), c.text) << c.id;
  EXPECT_FALSE(WddeskString(131));
  char buffer[8];
  // The buffer size includes the terminating zero: of 8 bytes, 7 hold text, and the count returned
  // is 7. An id without a text gives 0 and an empty string, not the old contents.
  EXPECT_EQ(LoadWddeskString(0, kStrCleaningUp, sizeof buffer, buffer), 7);
  EXPECT_STREQ(buffer, "Cleanin");
  EXPECT_EQ(LoadWddeskString(0, 131, sizeof buffer, buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(FormatWddeskString(kStrErrorOnLine, 112, 2453), "Error 112 occurred on line 2453");
}

class ProgressTest : public os2::test::PrefixTest {
 protected:
  // The tests attach a queue that is local to the test body and an alarm that refers to local
  // counters, so neither may stay installed for the next test.
  void TearDown() override {
    SetProgressWindow(nullptr);
    SetProgressAlarm({});
    SetStationName("");
  }
  WorkplaceSettings settings;
};

TEST_F(ProgressTest, LinesGoToTheWindowAndTheLog) {
  ProgressQueue window;
  int wakeups = 0;
  window.SetWakeup([&] { ++wakeups; });
  SetProgressWindow(&window);
  settings.SetLogFile("C:\\WD.LOG");
  SetStationName("ST1");
  ReportProgress(settings, 0, std::nullopt, kStrInitiatedBackup);
  ReportFormatted(settings, 0, kStrBackupFile, "C:\\x");
  // When text is given, the id is not used; 0 is passed in its place.
  ReportProgress(settings, 0, "given text", 0);
  std::vector<ProgressMessage> messages = window.TakeAll();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, "Initiated Workplace Image Backup\n");
  EXPECT_EQ(messages[1].text, "Backup file C:\\x\n");
  EXPECT_EQ(messages[2].text, "given text\n");
  EXPECT_EQ(messages[0].message, WM_PROGRESS_TEXT);
  EXPECT_EQ(wakeups, 3);
  const std::string log = test::ReadOs2File("C:\\WD.LOG");
  EXPECT_NE(log.find(",ST1,,Initiated Workplace Image Backup\r\n"), std::string::npos) << log;
  // The tail is 16 characters: 6 for ",ST1,," and 10 for "given text". The newest record has no
  // line end yet, whereas the earlier one above is followed by CR LF.
  EXPECT_EQ(log.substr(log.size() - 16), ",ST1,,given text") << log;
}

TEST_F(ProgressTest, WithoutALogOrWindowNothingIsWritten) {
  ReportProgress(settings, 0, std::nullopt, kStrInitiatedBackup);
  EXPECT_TRUE(test::ListNames("C:\\").empty());
}

TEST_F(ProgressTest, UnknownIdSoundsTheAlarmAndReportsNothing) {
  ProgressQueue window;
  SetProgressWindow(&window);
  int alarms = 0;
  SetProgressAlarm([&] { ++alarms; });
  // Both ways of reporting must sound the alarm once, hence 2, and neither may post an empty line.
  ReportProgress(settings, 0, std::nullopt, 9999);
  ReportFormatted(settings, 0, 9999);
  EXPECT_EQ(alarms, 2);
  EXPECT_FALSE(window.Take());
}

TEST_F(ProgressTest, WorkerPostsWhileTheWindowDrainsElsewhere) {
  ProgressQueue window;
  SetProgressWindow(&window);
  constexpr int kLines = 2000;
  std::thread worker([&] {
    for (int i = 0; i < kLines; ++i) ReportProgress(settings, 0, std::to_string(i), 0);
    // Posted after the last line by the same thread, so once the reader sees it, the 2000 lines
    // have already been taken from the queue.
    window.Post({WM_PROGRESS_DONE, {}});
  });
  std::vector<std::string> texts;
  for (BOOL done = FALSE; !done;) {
    // Take does not wait: an empty queue ends the inner loop, and the outer one yields and tries
    // again until the done message has come.
    while (std::optional<ProgressMessage> message = window.Take()) {
      if (message->message == WM_PROGRESS_DONE) done = TRUE;
      else texts.push_back(message->text);
    }
    std::this_thread::yield();
  }
  worker.join();
  ASSERT_EQ(texts.size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(texts[static_cast<size_t>(i)], std::to_string(i) + "\n");
}

TEST(StopRequest, SetAndCleared) {
  ClearStopRequest();
  EXPECT_FALSE(StopRequested());
  // The join makes sure that the request has been made before it is looked at here.
  std::thread([] { RequestStop(); }).join();
  EXPECT_TRUE(StopRequested());
  ClearStopRequest();
  EXPECT_FALSE(StopRequested());
}

}  // namespace
}  // namespace wddesk
