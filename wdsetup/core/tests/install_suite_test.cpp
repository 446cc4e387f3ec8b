// The installation and the removal on a small system whose shell runs: the
// progress messages with their percentages, the files, objects, class and
// settings they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "class_registry.h"
#include "common/suite_profile.h"
#include "install_suite.h"
#include "prf/prf.h"
#include "testsupport/test_running_profiles.h"
#include "wps/object_store.h"
#include "wps/shell_start.h"
#include "wps/winobject_api.h"

namespace wdsetup {
namespace {

namespace fs = std::filesystem;

// The test class module stands in for WDOBJCLS.DLL.
constexpr ClassEntry kTestClasses[] = {{"WDOBJCLS", "TestNote", "WPAbstract", false, 20, 0}};

struct Received {
  std::vector<std::pair<std::string, ULONG>> messages;
  int finished = 0;
  int stopped = 0;

  bool Has(const std::string& text) const {
    for (const auto& [message, percent] : messages)
      if (message == text + "\n") return true;
    return false;
  }
  bool HasEnding(const std::string& end) const {
    for (const auto& [message, percent] : messages)
      if (message.size() > end.size() && message.compare(message.size() - end.size() - 1, end.size(), end) == 0)
        return true;
    return false;
  }
  ULONG PercentOf(const std::string& text) const {
    for (const auto& [message, percent] : messages)
      if (message == text + "\n") return percent;
    return 999;
  }
};

class InstallTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, os2::wps::kInstallObjectApp, "Desktop;WPDesktop;?:\\",
                                      "OBJECTID=<WP_DESKTOP>;"));
    ASSERT_TRUE(os2::wps::StartShell());
    prefix.WriteHostFile("drives/C/CONFIG.SYS", "LIBPATH=.;C:\\OS2\\DLL;\r\nSET PATH=C:\\OS2;\r\n");
    const fs::path source = prefix.DriveDir('C') / "SRC";
    fs::create_directories(source);
    for (const char* name : {"WDDESK.EXE", "WDDESK.HLP", "WDDESK.ICO", "WPBACKUP.ICO", "WPRESET.ICO", "WPRESTOR.ICO",
                             "DESKTOP.ICO", "BLANKDSK.RC", "WDOBJCLS.HLP", "WDOBJED.EXE", "WDOBJED.ICO",
                             "WDOBJED.HLP", "WDDESK.INF", "WDDESK.FAQ", "WPSGUIDE.INF"})
      prefix.WriteHostFile(fs::path("drives/C/SRC") / name, name);
    fs::copy_file(TEST_CLASS_MODULE, source / "WDOBJCLS.DLL");
    run.sourceDirectory = "C:\\SRC";
    run.classes = kTestClasses;
    run.report.sink.progress = [this](std::string text, ULONG percent) {
      received.messages.emplace_back(std::move(text), percent);
    };
    run.report.sink.finished = [this] { ++received.finished; };
    run.report.sink.stopped = [this] { ++received.stopped; };
  }
  void TearDown() override { common::CloseSuiteProfile(); }

  bool Installed(std::string relative) const {
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return fs::exists(prefix.DriveDir('C') / "KSY" / relative);
  }

  SetupRun run;
  Received received;
};

TEST_F(InstallTest, InstallsEverythingWithItsMessagesAndPercentages) {
  ASSERT_EQ(InstallSuite(run), SetupOutcome::Completed);
  EXPECT_EQ(received.messages.front(), std::make_pair(std::string("Creating Target directories.\n"), ULONG{0}));
  EXPECT_EQ(received.PercentOf("C:\\KSY\\DLL not in LIBPATH."), 0u);
  EXPECT_EQ(received.PercentOf("Created (WPFolder) Wendaro"), 10u);
  EXPECT_EQ(received.PercentOf("Copying C:\\SRC\\WDDESK.EXE to C:\\KSY\\BIN"), 14u);
  EXPECT_EQ(received.PercentOf("Copying C:\\SRC\\WDOBJCLS.DLL to C:\\KSY\\DLL"), 46u);
  EXPECT_EQ(received.PercentOf("Successfully registered the TestNote class."), 52u);
  EXPECT_EQ(received.PercentOf("Couldn't create (KSObjMan) Object Manager"), 52u);  // its class is not there
  EXPECT_EQ(received.PercentOf("Created (WPProgram) Wendaro^Frequently Asked Questions"), 76u);
  EXPECT_EQ(received.PercentOf("System Shutdown required to complete the installation!"), 76u);
  EXPECT_EQ(received.messages.back(), std::make_pair(std::string("Install completed.\n"), ULONG{100}));
  EXPECT_EQ(received.finished, 1);
  EXPECT_EQ(received.stopped, 0);

  for (const char* file : {"BIN\\WDDESK.EXE", "BIN\\BLANKDSK.RC", "DLL\\WDOBJCLS.DLL", "HELP\\WDOBJED.HLP",
                           "HELP\\WPSGUIDE.INF", "ARCHIVE", "TEMP", "DATA"})
    EXPECT_TRUE(Installed(file)) << file;
  EXPECT_TRUE(ClassIsRegistered("TestNote"));
  EXPECT_NE(WinQueryObject("<WDU_MAIN>"), 0u);
  EXPECT_NE(WinQueryObject("<WDU_OBJECTEDITOR>"), 0u);

  char text[300] = {};
  PrfQueryProfileString(HINI_USERPROFILE, "Wendaro", "INIFile", "", text, sizeof text);
  EXPECT_STREQ(text, "C:\\KSY\\WENDARO.INI");
  HINI settings = PrfOpenProfile(0, "C:\\KSY\\WENDARO.INI");
  PrfQueryProfileString(settings, "Wendaro", "ImageBackupPath", "", text, sizeof text);
  PrfCloseProfile(settings);
  EXPECT_STREQ(text, "C:\\KSY\\ARCHIVE");
  EXPECT_EQ(common::ReadSavePath(sizeof text, text), 12u);
  EXPECT_STREQ(text, "C:\\KSY\\DATA");
  const std::string config = prefix.ReadHostFile("drives/C/CONFIG.SYS");
  EXPECT_NE(config.find("LIBPATH=C:\\KSY\\DLL;.;C:\\OS2\\DLL;\r\n"), std::string::npos) << config;
  EXPECT_NE(config.find("SET WDPINI=C:\\KSY\r\n"), std::string::npos) << config;
}

TEST_F(InstallTest, ASecondInstallNeedsNoRestartAndFindsTheClass) {
  ASSERT_EQ(InstallSuite(run), SetupOutcome::Completed);
  const std::string config = prefix.ReadHostFile("drives/C/CONFIG.SYS");
  received = {};
  ASSERT_EQ(InstallSuite(run), SetupOutcome::Completed);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/CONFIG.SYS"), config);
  EXPECT_FALSE(received.Has("C:\\KSY\\DLL not in LIBPATH."));
  EXPECT_FALSE(received.Has("Successfully registered the TestNote class."));
  EXPECT_FALSE(received.Has("System Shutdown required to complete the installation!"));
  EXPECT_EQ(received.PercentOf("Created (WPFolder) Wendaro"), 0u);
  EXPECT_EQ(received.PercentOf("Install completed."), 100u);
}

TEST_F(InstallTest, WithoutBuildingObjectsOnlyCopiesAndRegistrationsMove) {
  run.options.buildObjects = false;
  ASSERT_EQ(InstallSuite(run), SetupOutcome::Completed);
  EXPECT_EQ(WinQueryObject("<WDU_MAIN>"), 0u);
  for (const auto& [message, percent] : received.messages)
    EXPECT_EQ(message.find("reate ("), std::string::npos) << message;
  EXPECT_EQ(received.PercentOf("Successfully registered the TestNote class."), 52u);
}

TEST_F(InstallTest, ResponseFileChoosesComponentsOnlyWhenUnattended) {
  prefix.WriteHostFile("drives/C/NOEDIT.RSP", "ObjectEditor = NO\r\n");
  run.responseFile = "C:\\NOEDIT.RSP";
  run.unattended = true;
  ASSERT_EQ(InstallSuite(run), SetupOutcome::Completed);
  EXPECT_FALSE(Installed("BIN\\WDOBJED.EXE"));
  EXPECT_EQ(WinQueryObject("<WDU_OBJECTEDITOR>"), 0u);
  EXPECT_TRUE(Installed("BIN\\WDDESK.EXE"));
}

TEST_F(InstallTest, MissingSourceFilesAreReportedAndTheRestGoesOn) {
  fs::remove(prefix.DriveDir('C') / "SRC" / "WDDESK.HLP");
  fs::remove(prefix.DriveDir('C') / "SRC" / "WDOBJCLS.DLL");
  ASSERT_EQ(InstallSuite(run), SetupOutcome::Completed);
  EXPECT_TRUE(received.Has("(RC:2) Failed to copy C:\\SRC\\WDDESK.HLP to C:\\KSY\\HELP"));
  EXPECT_TRUE(received.Has("(RC:2) module C:\\KSY\\DLL\\WDOBJCLS.DLL could not be loaded. (DT:C:\\KSY\\DLL)"));
  EXPECT_TRUE(received.HasEnding(") Failed to register class TestNote"));
  EXPECT_TRUE(Installed("BIN\\WDDESK.EXE"));
  EXPECT_EQ(received.PercentOf("Install completed."), 100u);
}

TEST_F(InstallTest, ATargetThatCannotBeMadeAbortsBeforeAnythingElse) {
  prefix.AddDrive('D');
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['D'].writeProtected = true; });
  run.targetDirectory = "D:\\KSY";
  const std::string config = prefix.ReadHostFile("drives/C/CONFIG.SYS");
  ASSERT_EQ(InstallSuite(run), SetupOutcome::Aborted);
  ASSERT_EQ(received.messages.size(), 3u);
  EXPECT_EQ(received.messages[1].first, "Failed to create target directories.\n");
  EXPECT_EQ(received.messages[2].first, "Installation aborted.\n");
  EXPECT_EQ(received.stopped, 1);
  EXPECT_EQ(received.finished, 0);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/CONFIG.SYS"), config);
}

TEST_F(InstallTest, RemovalDeregistersWhatWasRegistered) {
  RemoveSuite(run);
  EXPECT_TRUE(received.messages.empty());
  EXPECT_EQ(received.finished, 1);

  ASSERT_EQ(InstallSuite(run), SetupOutcome::Completed);
  received = {};
  RemoveSuite(run);
  ASSERT_EQ(received.messages.size(), 1u);
  EXPECT_EQ(received.messages[0], std::make_pair(std::string("Deregistering The TestNote class.\n"), ULONG{50}));
  EXPECT_FALSE(ClassIsRegistered("TestNote"));
  EXPECT_EQ(received.finished, 1);
}

}  // namespace
}  // namespace wdsetup
