// Files handed to the write-back thread: the layer closes them, they keep
// nobody out, and a forked child that writes files does not wait on its
// parent's thread.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "dos/dos.h"
#include "dos/file_copy.h"
#include "dos/new_file.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

class WriteBackTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosCreateDir("C:\\STORE"), NO_ERROR);
    prefix.WriteHostFile("drives/C/source.txt", "the contents");
  }

  static APIRET PublishCopies(int count, int first = 0) {
    for (int i = first; i < first + count; ++i) {
      NewFile file;
      Bytes eas;
      if (APIRET rc = file.In("C:\\STORE")) return rc;
      if (APIRET rc = file.CopyFrom("C:\\source.txt", eas)) return rc;
      if (APIRET rc = file.Publish(std::to_string(i) + ".DAT")) return rc;
    }
    return NO_ERROR;
  }

  static int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
  }
};

// More files than may wait at once: the writer is held back, never left
// holding a descriptor per file.
TEST_F(WriteBackTest, PublishedFilesAreClosedByTheLayer) {
  const int before = OpenDescriptors();
  ASSERT_EQ(PublishCopies(600), NO_ERROR);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (OpenDescriptors() > before + 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LE(OpenDescriptors(), before + 1);  // the thread's own, at most
}

// Enough data for flushes along the way: the file a flush waits on is
// closed too, once flushed, and keeps the contents it was given.
TEST_F(WriteBackTest, FilesFlushedAlongTheWayAreClosedWhole) {
  const std::string large(1 << 20, 'x');
  prefix.WriteHostFile("drives/C/source.txt", large);
  const int before = OpenDescriptors();
  ASSERT_EQ(PublishCopies(24), NO_ERROR);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (OpenDescriptors() > before + 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LE(OpenDescriptors(), before + 1);
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(prefix.ReadHostFile("drives/C/STORE/" + std::to_string(i) + ".DAT"), large) << i;
}

TEST_F(WriteBackTest, ARestoredCopyCanBeOpenedExclusivelyAtOnce) {
  ASSERT_EQ(CopyFileAs("C:\\source.txt", "C:\\STORE\\COPY.TXT", FILE_ARCHIVED, {}), NO_ERROR);
  HFILE file = 0;
  ULONG action = 0;
  EXPECT_EQ(DosOpen("C:\\STORE\\COPY.TXT", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE),
            NO_ERROR);
  DosClose(file);
}

TEST_F(WriteBackTest, AForkedChildWritesFilesOfItsOwn) {
  ASSERT_EQ(PublishCopies(10), NO_ERROR);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);  // a child waiting on a thread it does not have dies here
    ::_exit(PublishCopies(400, 10) == NO_ERROR ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(prefix.DriveDir('C') / "STORE" / "409.DAT"));
}

}  // namespace
