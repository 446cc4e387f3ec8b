// Files replaced in one step leave at most their temporary behind when the
// writer is killed, and the next write of the same file by another process
// of this host removes what dead writers of this host left.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/atomic_file.h"
#include "dos/os2err.h"
#include "dos/system_conf.h"
#include "test_prefix.h"

namespace os2::dos {
namespace {

namespace fs = std::filesystem;

std::string Host() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

pid_t DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class AtomicFileTest : public test::PrefixTest {};

TEST_F(AtomicFileTest, TemporariesOfDeadWritersOfThisHostAreRemovedByTheNextWrite) {
  const fs::path target = prefix.DriveDir('C') / "OS2.INI";
  const std::string dead = "OS2.INI:tmp." + Host() + "." + std::to_string(DeadPid()) + ".0";
  const std::vector<std::string> kept = {
      "OS2.INI:tmp." + Host() + "." + std::to_string(getppid()) + ".3",  // a writer that still runs
      "OS2.INI:tmp.otherhost." + std::to_string(DeadPid()) + ".0",     // another station's
      "OS2SYS.INI:tmp." + Host() + "." + std::to_string(DeadPid()) + ".0",  // another file's
  };
  for (const std::string& name : kept) std::ofstream(prefix.DriveDir('C') / name) << "partial";
  std::ofstream(prefix.DriveDir('C') / dead) << "partial";

  const std::byte contents[] = {std::byte{1}, std::byte{2}};
  ASSERT_EQ(WriteHostFileAtomically(target, contents), 0u);
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / dead));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(prefix.DriveDir('C') / name)) << name;
  EXPECT_EQ(fs::file_size(target), 2u);
  // The writer's own temporary is gone once the file is in place.
  size_t temporaries = 0;
  for (const auto& entry : fs::directory_iterator(prefix.DriveDir('C')))
    if (entry.path().filename().string().find(":tmp.") != std::string::npos) ++temporaries;
  EXPECT_EQ(temporaries, kept.size());
}

// A replaced file on a drive with a capacity: growing past it fails with
// 112 and keeps the old contents; shrinking or staying within it works.
TEST_F(AtomicFileTest, ReplacingAFileKeepsToTheDrivesCapacity) {
  prefix.WriteHostFile("drives/C/NOTE.TXT", std::string(40, 'a'));
  prefix.Configure([](SystemConfig& config) { config.drives['C'].capacity = 100; });
  const std::string grown(120, 'b'), within(90, 'c'), fresh(20, 'd');
  EXPECT_EQ(ReplaceFileContents("C:\\NOTE.TXT", std::as_bytes(std::span(grown))), ERROR_DISK_FULL);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/NOTE.TXT"), std::string(40, 'a'));
  EXPECT_EQ(ReplaceFileContents("C:\\NEW.TXT", std::as_bytes(std::span(within))), ERROR_DISK_FULL);
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "NEW.TXT"));
  EXPECT_EQ(ReplaceFileContents("C:\\NOTE.TXT", std::as_bytes(std::span(within))), NO_ERROR);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/NOTE.TXT"), within);
  EXPECT_EQ(ReplaceFileContents("C:\\NEW.TXT", std::as_bytes(std::span(fresh))), ERROR_DISK_FULL);
  EXPECT_EQ(ReplaceFileContents("C:\\NOTE.TXT", std::as_bytes(std::span(fresh))), NO_ERROR);
}

// Companions are written for thousands of new names in one folder: their
// dead temporaries are cleared once per folder, all at once, by the first
// companion write there.
TEST_F(AtomicFileTest, DeadSideFileTemporariesOfAFolderGoWithItsFirstSideFileWrite) {
  const fs::path folder = prefix.DriveDir('C') / "FOLDER";
  fs::create_directory(folder);
  const std::string dead = std::to_string(DeadPid());
  const std::vector<std::string> gone = {"a.txt:ea:tmp." + Host() + "." + dead + ".0",
                                         "b.txt:ea:tmp." + Host() + "." + dead + ".7"};
  const std::vector<std::string> kept = {
      "c.txt:ea:tmp." + Host() + "." + std::to_string(getppid()) + ".1",  // a writer that still runs
      "d.txt:ea:tmp.otherhost." + dead + ".0",                            // another station's
      "OS2.INI:tmp." + Host() + "." + dead + ".0",                        // no side file's: its own write clears it
  };
  for (const auto* names : {&gone, &kept})
    for (const std::string& name : *names) std::ofstream(folder / name) << "partial";

  const std::byte contents[] = {std::byte{1}};
  ASSERT_EQ(WriteHostFileAtomically(folder / "new.txt:ea", contents, Durability::RenameOnly), 0u);
  for (const std::string& name : gone) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
}

}  // namespace
}  // namespace os2::dos
