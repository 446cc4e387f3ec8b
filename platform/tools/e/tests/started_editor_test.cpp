// E as the shell starts it: C:\OS2\E.EXE, which os2ctl init provisions, run
// from a program object in a process of its own on the file its PARAMETERS
// name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/provision.h"
#include "started_programs.h"
#include "test_prefix.h"

namespace {

namespace fs = std::filesystem;

std::string CommandLineOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StartedEditorTest : public os2::test::PrefixTest {};

TEST_F(StartedEditorTest, AProgramObjectStartsTheEditorOnItsFile) {
  ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
  prefix.WriteHostFile("drives/C/NOTES.TXT", "Started from a program object:\r\nGr\x81\xE1" "e\r\n");
  const fs::path shots = prefix.dir() / "shots";
  ASSERT_TRUE(os2::test::BootWithSetting(prefix.DriveDir('C'), "WENDARO_SCREENSHOTS=" + shots.string()));
  const pid_t pid = os2::test::StartProgramObject("EXENAME=E.EXE;PARAMETERS=C:\\NOTES.TXT;");
  ASSERT_GT(pid, 0);
  const bool shown = os2::test::WaitFor([&] { return fs::exists(shots / "e.png"); });
  const std::string commandLine = CommandLineOf(pid);
  EXPECT_TRUE(os2::test::EndProcess(pid));
  ASSERT_TRUE(shown);
  EXPECT_NE(commandLine.find(std::string("/e") + '\0' + "C:\\NOTES.TXT"), std::string::npos) << commandLine;
  fs::create_directories(SYSTEM_EDITOR_SCREENSHOTS);
  fs::copy_file(shots / "e.png", fs::path(SYSTEM_EDITOR_SCREENSHOTS) / "e_started.png",
                fs::copy_options::overwrite_existing);
}

}  // namespace
