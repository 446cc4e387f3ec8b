// Write-behind: when the profile layer asks a writer that holds its changes
// back to put them into the profile, and to write them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

#include "prf/profile_internal.h"
#include "prf/write_behind.h"
#include "profile_fixture.h"

namespace os2::prf::test {
namespace {

using namespace std::chrono_literals;

// A writer of application "Held" that counts what it is asked, and writes
// only while it can.
class CountingWriter final : public DeferredWriter {
 public:
  ~CountingWriter() override { Unschedule(*this); }
  bool Covers(const char* app) const override { return !app || std::string_view(app) == "Held"; }
  void Apply() override { ++applied; }
  bool Flush() override {
    ++flushes;
    if (!canWrite) return false;
    if (waiting.exchange(false)) Unschedule(*this);
    return true;
  }
  void Hold(std::chrono::milliseconds delay) {
    waiting = true;
    ScheduleFlush(*this, std::chrono::steady_clock::now() + delay);
  }
  std::atomic<int> applied{0};
  std::atomic<int> flushes{0};
  std::atomic<bool> canWrite{true};
  std::atomic<bool> waiting{false};
};

bool Eventually(const std::function<bool()>& done) {
  for (int wait = 0; wait < 300 && !done(); ++wait) std::this_thread::sleep_for(10ms);
  return done();
}

class WriteBehindTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    // The first change of a process is written at once: taken here.
    static const bool firstTaken = [] {
      static CountingWriter first;
      first.Hold(0ms);
      return true;
    }();
    (void)firstTaken;
  }
  CountingWriter writer;
};

TEST_F(WriteBehindTest, WrittenOnceDue) {
  writer.Hold(20ms);
  EXPECT_TRUE(Eventually([&] { return !writer.waiting; }));
  EXPECT_EQ(writer.flushes, 1);
}

// Whatever this process makes durable is written after the held changes.
TEST_F(WriteBehindTest, WrittenBeforeEveryWriteBackOfTheProcess) {
  const struct {
    const char* what;
    std::function<void()> writeBack;
  } cases[] = {
      {"write through -1", [] { PrfWriteProfileString(HINI_USERPROFILE, "App", "k", "v"); }},
      {"write through 0", [] { PrfWriteProfileString(HINI_PROFILE, "App", "k", "v"); }},
      {"flush", [] {
         HINI hini = PrfOpenProfile(0, "C:\\other.ini");
         PrfFlushProfile(hini);
         PrfCloseProfile(hini);
       }},
      {"close", [] {
         HINI hini = PrfOpenProfile(0, "C:\\other.ini");
         PrfWriteProfileString(hini, "App", "k", "v");
         PrfCloseProfile(hini);
       }},
      {"all profiles", [] { FlushAllProfiles(); }},
  };
  for (const auto& c : cases) {
    writer.Hold(1h);
    c.writeBack();
    EXPECT_FALSE(writer.waiting) << c.what;
  }
}

TEST_F(WriteBehindTest, AppliedBeforeReadsOfItsApplicationsOnly) {
  writer.Hold(1h);
  char value[16];
  PrfQueryProfileString(HINI_SYSTEMPROFILE, "Other", "k", "", value, sizeof value);
  EXPECT_EQ(writer.applied, 0);
  PrfQueryProfileString(HINI_SYSTEMPROFILE, "Held", "k", "", value, sizeof value);
  EXPECT_EQ(writer.applied, 1);
  ULONG size = 0;
  PrfQueryProfileSize(HINI_USERPROFILE, nullptr, nullptr, &size);  // the application list
  EXPECT_EQ(writer.applied, 2);
  EXPECT_TRUE(writer.waiting);  // reads write nothing
  FlushDeferredWriters();
  EXPECT_FALSE(writer.waiting);
}

// A writer that cannot write (a full disk) keeps its changes and is asked
// again after a pause, until it can.
TEST_F(WriteBehindTest, AWriterThatCannotWriteIsAskedAgain) {
  writer.canWrite = false;
  writer.Hold(10ms);
  EXPECT_TRUE(Eventually([&] { return writer.flushes >= 2; }));
  EXPECT_TRUE(writer.waiting);
  writer.canWrite = true;
  EXPECT_TRUE(Eventually([&] { return !writer.waiting; }));
}

}  // namespace
}  // namespace os2::prf::test
