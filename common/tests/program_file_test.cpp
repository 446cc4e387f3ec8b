// The program file a process was started as: the one its launcher names,
// else the executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/program_file.h"
#include "testsupport/test_running_profiles.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramFile, TheLauncherNamesItElseTheExecutable) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  {
    os2::test::ScopedVariable named("TEST_PROGRAM_FILE", std::string("dist/WDDESK.EXE"));
    EXPECT_EQ(common::ProgramFile("TEST_PROGRAM_FILE"), fs::current_path() / "dist/WDDESK.EXE");
  }
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    os2::test::ScopedVariable named("TEST_PROGRAM_FILE", value);
    EXPECT_EQ(common::ProgramFile("TEST_PROGRAM_FILE"), self);
  }
}

}  // namespace
