// Several processes on the running profile at once: no write is lost, and
// a reader sees what a writer wrote.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "profile_fixture.h"
#include "test_processes.h"


namespace os2::prf::test {
namespace {

class MultiProcessTest : public ProfileTest {
 protected:
  pid_t Spawn(std::vector<std::string> words, const std::filesystem::path& output = {}) {
    words.insert(words.begin(), PRF_TEST_WRITER);
    return os2::test::SpawnProcess(std::move(words), output);
  }
  static int Wait(pid_t child) { return os2::test::WaitForProcess(child); }
};

TEST_F(MultiProcessTest, TwoWritersAtOnceLoseNoKey) {
  PrfWriteProfileString(HINI_USERPROFILE, "Before", "k", "kept");
  pid_t first = Spawn({"write", "first", "1000"});
  pid_t second = Spawn({"write", "second", "1000"});
  ASSERT_EQ(Wait(first), 0);
  ASSERT_EQ(Wait(second), 0);

  std::string keys = Get(HINI_USERPROFILE, "Race", nullptr);
  int count = 0;
  for (char c : keys) count += c == '\0';
  EXPECT_EQ(count - 1, 2000);
  for (const char* tag : {"first", "second"}) {
    for (int i = 0; i < 1000; i += 111) {
      std::string key = std::string(tag) + "." + std::to_string(i);
      EXPECT_EQ(Get(HINI_USERPROFILE, "Race", key.c_str()), Str(key.c_str())) << key;
    }
  }
  EXPECT_EQ(Get(HINI_USERPROFILE, "Before", "k"), Str("kept"));
}

TEST_F(MultiProcessTest, ReadersSeeWhatWritersWrote) {
  // Ours, read by another process.
  PrfWriteProfileString(HINI_USERPROFILE, "A", "k", "from the test");
  std::filesystem::path output = prefix.dir() / "reader.out";
  ASSERT_EQ(Wait(Spawn({"get", "A", "k"}, output)), 0);
  EXPECT_EQ(prefix.ReadHostFile("reader.out"), "from the test");
  // Theirs, read here from a profile this process already holds.
  ASSERT_EQ(Wait(Spawn({"write", "other", "3"})), 0);
  EXPECT_EQ(Get(HINI_USERPROFILE, "Race", "other.2"), Str("other.2"));
  EXPECT_EQ(Get(HINI_USERPROFILE, "A", "k"), Str("from the test"));
}

}  // namespace
}  // namespace os2::prf::test
