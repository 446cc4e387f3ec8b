// HostFileWatch: a cached file is looked at again after every change of it,
// and only then.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dos/host_watch.h"

namespace os2::dos {
namespace {

namespace fs = std::filesystem;

class HostWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wendaro-watch-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    Write(dir_ / "watched", "one");
    Write(dir_ / "other", "one");
  }
  void TearDown() override { fs::remove_all(dir_); }
  static void Write(const fs::path& path, const char* text) { std::ofstream(path) << text; }

  fs::path dir_;
};

TEST_F(HostWatchTest, EveryChangeOfTheFileAndOnlyItIsNoticedOnce) {
  HostFileWatch watch(dir_ / "watched");
  EXPECT_TRUE(watch.TakeChanged());  // never looked at yet
  EXPECT_FALSE(watch.TakeChanged());
  const struct {
    const char* what;
    std::function<void()> change;
    bool noticed;
  } cases[] = {
      {"another file written", [&] { Write(dir_ / "other", "two"); }, false},
      {"written in place", [&] { Write(dir_ / "watched", "two"); }, true},
      {"replaced by a rename", [&] {
         Write(dir_ / "watched:tmp", "three");
         fs::rename(dir_ / "watched:tmp", dir_ / "watched");
       }, true},
      {"attributes changed", [&] { fs::permissions(dir_ / "watched", fs::perms::owner_read | fs::perms::owner_write); }, true},
      {"removed", [&] { fs::remove(dir_ / "watched"); }, true},
      {"made again", [&] { Write(dir_ / "watched", "four"); }, true},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(watch.TakeChanged(), c.noticed) << c.what;
    EXPECT_FALSE(watch.TakeChanged()) << c.what;
  }
}

// A folder moved away or removed takes its watch with it: the file counts
// as changed, and is watched anew where its path now leads.
TEST_F(HostWatchTest, TheFolderGoingAwayCountsAsAChange) {
  fs::create_directories(dir_ / "sub");
  Write(dir_ / "sub" / "file", "one");
  HostFileWatch watch(dir_ / "sub" / "file");
  watch.TakeChanged();
  fs::rename(dir_ / "sub", dir_ / "moved");
  fs::create_directories(dir_ / "sub");
  EXPECT_TRUE(watch.TakeChanged());
  watch.TakeChanged();
  Write(dir_ / "sub" / "file", "two");
  EXPECT_TRUE(watch.TakeChanged());
  Write(dir_ / "moved" / "file", "two");
  EXPECT_FALSE(watch.TakeChanged());
}

// Where changes raise no event (a network drive) every check says "look".
TEST_F(HostWatchTest, AnUnwatchableFileIsAlwaysLookedAt) {
  HostFileWatch watch(dir_ / "watched", false);
  EXPECT_TRUE(watch.TakeChanged());
  EXPECT_TRUE(watch.TakeChanged());
}

// In one scope the queue is looked at once; after LookAgain (the thread
// waited for another process) once more.
TEST_F(HostWatchTest, AScopeLooksOnceUnlessToldToLookAgain) {
  HostFileWatch watch(dir_ / "watched");
  watch.TakeChanged();
  HostWatchScope scope;
  EXPECT_FALSE(watch.TakeChanged());
  Write(dir_ / "watched", "two");
  EXPECT_FALSE(watch.TakeChanged());  // counts from the next call on
  HostWatchScope::LookAgain();
  EXPECT_TRUE(watch.TakeChanged());
}

}  // namespace
}  // namespace os2::dos
