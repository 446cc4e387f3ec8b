// The program a switch icon starts, and its picture, for an installed copy:
// the distribution's WDDESK.EXE names itself, so the icon starts that copy
// and shows the DESKTOP.ICO installed beside it.
#include <gtest/gtest.h>

#include "switch_icon.h"
#include "testsupport/test_running_profiles.h"

namespace wddesk::windows::test {
namespace {

TEST(SwitchIconProgram, AnInstalledCopyStartsItselfWithTheIconBesideIt) {
  os2::test::TestPrefix prefix;
  prefix.WriteHostFile("drives/C/KSY/BIN/WDDESK.EXE", "#!/bin/sh\n");
  os2::test::ScopedVariable named("WDDESK_PROGRAM_FILE", (prefix.DriveDir('C') / "KSY/BIN/WDDESK.EXE").string());
  const std::string program = SwitchProgramPath();
  EXPECT_EQ(program, "C:\\KSY\\BIN\\WDDESK.EXE");
  const std::string setup = SwitchIconSetup(program, {"C:\\OS2\\ALT.INI", "C:\\OS2\\ALTSYS.INI", "C:\\Desktop"});
  EXPECT_TRUE(setup.starts_with("EXENAME=C:\\KSY\\BIN\\WDDESK.EXE;")) << setup;
  EXPECT_TRUE(setup.ends_with(";ICONFILE=C:\\KSY\\BIN\\DESKTOP.ICO;")) << setup;
}

}  // namespace
}  // namespace wddesk::windows::test
