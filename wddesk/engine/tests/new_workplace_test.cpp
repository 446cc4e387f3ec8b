// New workplaces built by MAKEINI from resource scripts on a booted system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backup_test_support.h"
#include "dos/dos.h"
#include "dos/provision.h"
#include "engine/desktop_resource_file.h"
#include "engine/new_workplace.h"
#include "engine/object_handles.h"
#include "engine/progress.h"
#include "prf/prf.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"
#include "wps/winobject_api.h"
#include "running_workplace.h"

namespace wddesk {
namespace {

using test::MakeOs2Dir;
using test::Os2PathExists;
using test::ReadOs2File;
using test::RunningDesktop;
using test::RunningPair;
using test::WriteOs2File;

// Checks the text steps that feed MAKEINI, then whole workplace creation on a provisioned system.
// The first two tests need no system: they compare a rewritten resource script and a quoted
// command line with exact strings. The fixture tests call CreateNewWorkplace and then read back
// the running profile pair, the desktop, CONFIG.SYS and the progress lines. Those lines arrive
// through a queue that the fixture registers for the whole process, next to settings that are just
// as global.
TEST(DesktopResourceFile, DesktopLinesAreReplacedAndTheRestCopied) {
  const std::string script =
      "CODEPAGE 850\n"
      "STRINGTABLE REPLACEMODE\r\n"
      "BEGIN\n"
      "  \"PM_InstallObject\" \"Desktop;WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\"\n"
      "  \"PM_InstallObject\" \"Games;WPFolder;<WP_DESKTOP>\" \"OBJECTID=<WP_GAMES>\"\n"
      "  \"PM_Other\" \"wpdesktop\" \"PM_InstallObject\"\n"
      "END";
  // The input mixes bare line feeds with CR LF and ends without a line break, yet each output line
  // must end in CR LF. Only the title in the WPDesktop line changes, to the last part of the path,
  // Desktop2. The PM_Other line holds the same words in other places and must stay as it is.
  EXPECT_EQ(MakeDesktopResourceText(script, "C:\\Desktop2"),
            "CODEPAGE 850\r\n"
            "STRINGTABLE REPLACEMODE\r\n"
            "BEGIN\r\n"
            "  \"PM_InstallObject\" \"Desktop2;WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\"\r\n"
            "  \"PM_InstallObject\" \"Games;WPFolder;<WP_DESKTOP>\" \"OBJECTID=<WP_GAMES>\"\r\n"
            "  \"PM_Other\" \"wpdesktop\" \"PM_InstallObject\"\r\n"
            "END\r\n");
  // The title is the name without its extension; script escapes kept.
  EXPECT_EQ(DesktopEntryLine("D:\\WORK\\My Desk.DIR"),
            "  \"PM_InstallObject\" \"My Desk;WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\"");
}

TEST(ProfileBuilderCommand, ArgumentsAreQuotedForTheSystemsSplitting) {
  struct Case {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"C:\\OS2\\OS22.INI", "\"C:\\OS2\\OS22.INI\""},
      {"C:\\My Setup\\INI.RC", "\"C:\\My Setup\\INI.RC\""},
      {"C:\\", "\"C:\\\\\""},            // a final backslash must not escape the quote
      {"a\"b", "\"a\\\"b\""},            // a quote stays part of the argument
      {"a\\\"b", "\"a\\\\\\\"b\""},      // a backslash before a quote
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedArgument(c.argument), c.quoted) << c.argument;
  EXPECT_EQ(ProfileBuilderCommand("C:\\OS2\\OS22.INI", "C:\\KSUSERP.TMP"),
            "MAKEINI.EXE \"C:\\OS2\\OS22.INI\" \"C:\\KSUSERP.TMP\"");
}

class NewWorkplaceTest : public os2::test::PrefixTest {
 protected:
  // The settings outlive a single test, so they are reset here and again in TearDown. A failed
  // ASSERT in SetUp keeps the test body from running on a half-made system.
  void SetUp() override {
    TheWorkplaceSettings() = WorkplaceSettings{};
    SetProgressWindow(&window);
    ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u);
    ASSERT_EQ(RunningDesktop(), "C:\\Desktop");
  }
  void TearDown() override {
    // The queue is a member of the fixture and is destroyed after TearDown, so the global pointer
    // to it must be cleared first.
    SetProgressWindow(nullptr);
    TheWorkplaceSettings() = WorkplaceSettings{};
  }

  static WorkplaceSettings& settings() { return TheWorkplaceSettings(); }

  // Collects the window's messages in reported before searching, so a line that one call has taken
  // can still be found by a later one. The whole message must match, including its final newline.
  bool WasReported(const std::string& line) {
    for (ProgressMessage& message : window.TakeAll()) reported.push_back(message.text);
    return std::find(reported.begin(), reported.end(), line + "\n") != reported.end();
  }

  ProgressQueue window;
  std::vector<std::string> reported;
};

TEST_F(NewWorkplaceTest, TakesTheFirstFreeSlotAndBecomesTheRunningWorkplace) {
  // Slots 0 and 1 are occupied, each by one member.
  MakeOs2Dir("C:\\Desktop0");
  WriteOs2File("C:\\OS2\\OS21.INI", "");

  EXPECT_EQ(CreateNewWorkplace(1, "C:\\OS2\\INI.RC", std::nullopt), 1u);

  // One number serves the whole workplace: with 0 and 1 taken, both profiles and the desktop
  // folder get 2.
  EXPECT_EQ(RunningPair(), std::make_pair(std::string("C:\\OS2\\OS22.INI"), std::string("C:\\OS2\\OS2SYS2.INI")));
  EXPECT_EQ(RunningDesktop(), "C:\\Desktop2");
  EXPECT_NE(WinQueryObject("<WP_DRIVES>"), 0u) << "the default objects were made on the new desktop";
  // The rewritten script is still on disk after the run, which lets the desktop line given to
  // MAKEINI be checked.
  const std::vector<std::string> lines = test::SplitCrLfLines(ReadOs2File("C:\\KSUSERP.TMP"));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "  \"PM_InstallObject\" \"Desktop2;WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\""),
            lines.end());
  EXPECT_EQ(settings().UserResourceFile(), "C:\\KSUSERP.TMP");
  const std::string configSys = ReadOs2File("C:\\CONFIG.SYS");
  EXPECT_NE(configSys.find("SET USER_INI=C:\\OS2\\OS22.INI\r\n"), std::string::npos);
  EXPECT_NE(configSys.find("SET SYSTEM_INI=C:\\OS2\\OS2SYS2.INI\r\n"), std::string::npos);
  // Without a system resource file the running system profile was copied.
  EXPECT_TRUE(WasReported("Moving Workplace Class Info to User and System Profiles"));
  EXPECT_TRUE(WasReported("Desktop Creation Complete"));
  EXPECT_EQ(settings().PreviousUserProfile(), "C:\\OS2\\OS2.INI");
  EXPECT_TRUE(Os2PathExists("C:\\Desktop")) << "the previous workplace stays";
}

TEST_F(NewWorkplaceTest, AResourceFileInAFolderWithBlanksIsOneArgument) {
  MakeOs2Dir("C:\\My Setup");
  ASSERT_EQ(DosCopy("C:\\OS2\\INI.RC", "C:\\My Setup\\INI.RC", DCPY_EXISTING), 0u);

  EXPECT_EQ(CreateNewWorkplace(1, "C:\\My Setup\\INI.RC", "C:\\OS2\\INISYS.RC"), 1u);

  // Nothing occupies a slot here, so the search ends at 0.
  EXPECT_EQ(RunningPair(), std::make_pair(std::string("C:\\OS2\\OS20.INI"), std::string("C:\\OS2\\OS2SYS0.INI")));
  EXPECT_EQ(RunningDesktop(), "C:\\Desktop0");
  EXPECT_FALSE(WasReported("Moving Workplace Class Info to User and System Profiles"));
}

TEST_F(NewWorkplaceTest, AProfileWithoutADesktopIsRefusedAndNothingSwitches) {
  // A well-formed script whose only entry is no desktop object, so the profile can be built but
  // has no desktop to start.
  WriteOs2File("C:\\NODESK.RC",
               "STRINGTABLE REPLACEMODE\r\nBEGIN\r\n  \"PM_Test\" \"Key\" \"Value\"\r\nEND\r\n");
  const std::string configSys = ReadOs2File("C:\\CONFIG.SYS");

  // The result is 1 here just as after a successful creation, so only the progress lines and the
  // state of the system tell the two apart.
  EXPECT_EQ(CreateNewWorkplace(1, "C:\\NODESK.RC", std::nullopt), 1u);

  EXPECT_TRUE(WasReported("Invalid User Profile"));
  EXPECT_FALSE(WasReported("Desktop Creation Complete"));
  EXPECT_EQ(RunningPair(), std::make_pair(std::string("C:\\OS2\\OS2.INI"), std::string("C:\\OS2\\OS2SYS.INI")));
  EXPECT_EQ(RunningDesktop(), "C:\\Desktop");
  EXPECT_EQ(ReadOs2File("C:\\CONFIG.SYS"), configSys);
}

TEST_F(NewWorkplaceTest, AMissingResourceFileChangesNothing) {
  EXPECT_EQ(CreateNewWorkplace(1, "C:\\NOWHERE\\INI.RC", std::nullopt), 1u);
  EXPECT_TRUE(WasReported("User Resource file not found"));
  // The check for the script comes before any profile is made, so slot 0 stays free.
  EXPECT_FALSE(Os2PathExists("C:\\OS2\\OS20.INI"));
  EXPECT_EQ(RunningDesktop(), "C:\\Desktop");
}

}  // namespace
}  // namespace wddesk
