#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/state.h"
#include "engine/config_sys.h"
#include "engine/workplace_switch.h"
#include "reported_lines.h"
#include "settings/workplace_settings.h"
#include "test_running_profiles.h"

namespace wddesk {
namespace {
namespace fs = std::filesystem;

constexpr char kDefaultConfigSys[] =
    "LIBPATH=.;C:\\OS2\\DLL;C:\\\r\n"
    "SET PATH=C:\\OS2;C:\\\r\n"
    "SET USER_INI=C:\\OS2\\OS2.INI\r\n"
    "SET SYSTEM_INI=C:\\OS2\\OS2SYS.INI\r\n"
    "SET HELP=C:\\OS2\\HELP\r\n";

struct RewriteCase {
  const char* name;
  const char* before;
  const char* user;
  const char* system;
  const char* after;
};

TEST(ConfigSysLinesTest, ProfileLinesAreRewrittenAndEverythingElseStays) {
  const RewriteCase cases[] = {
      {"lower case with leading blanks",
       "   set user_ini=C:\\OS2\\OS2.INI\r\nSET RESTARTOBJECTS=YES\r\n", "C:\\OS2\\OS21.INI", "",
       "SET USER_INI=C:\\OS2\\OS21.INI\r\nSET RESTARTOBJECTS=YES\r\n"},
      {"both lines, order and other lines kept", kDefaultConfigSys, "C:\\OS2\\OS23.INI", "C:\\OS2\\OS2SYS3.INI",
       "LIBPATH=.;C:\\OS2\\DLL;C:\\\r\nSET PATH=C:\\OS2;C:\\\r\nSET USER_INI=C:\\OS2\\OS23.INI\r\n"
       "SET SYSTEM_INI=C:\\OS2\\OS2SYS3.INI\r\nSET HELP=C:\\OS2\\HELP\r\n"
       "SET RESTARTOBJECTS=STARTUPFOLDERSONLY\r\n"},
      {"a remark is not a profile line", "REM SET USER_INI=C:\\OS2\\OS2.INI\r\n", "C:\\OS2\\OS21.INI",
       "C:\\OS2\\OS2SYS1.INI", "REM SET USER_INI=C:\\OS2\\OS2.INI\r\nSET RESTARTOBJECTS=STARTUPFOLDERSONLY\r\n"},
      {"an existing RESTARTOBJECTS keeps its value and gets no second line",
       "SET RESTARTOBJECTS=NO\r\nSET SYSTEM_INI=C:\\OS2\\OS2SYS.INI\r\n", "", "D:\\X.INI",
       "SET RESTARTOBJECTS=NO\r\nSET SYSTEM_INI=D:\\X.INI\r\n"},
      {"no profile lines: none are added", "LIBPATH=C:\\OS2\\DLL\r\n", "C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI",
       "LIBPATH=C:\\OS2\\DLL\r\nSET RESTARTOBJECTS=STARTUPFOLDERSONLY\r\n"},
      {"empty profile names copy the lines", "SET USER_INI = C:\\A.INI\r\nset\tSYSTEM_INI\t=C:\\B.INI\r\n", "", "",
       "SET USER_INI = C:\\A.INI\r\nset\tSYSTEM_INI\t=C:\\B.INI\r\nSET RESTARTOBJECTS=STARTUPFOLDERSONLY\r\n"},
      {"without SET and with blanks around the equals sign", "USER_INI = C:\\A.INI\r\n", "C:\\NEW.INI", "",
       "SET USER_INI=C:\\NEW.INI\r\nSET RESTARTOBJECTS=STARTUPFOLDERSONLY\r\n"},
      {"LF line ends, empty lines and a last line without its end",
       "SET PATH=C:\\\n\nSET USER_INI=C:\\A.INI", "C:\\NEW.INI", "",
       "SET PATH=C:\\\r\n\r\nSET USER_INI=C:\\NEW.INI\r\nSET RESTARTOBJECTS=STARTUPFOLDERSONLY\r\n"},
      {"a last line without its end is not joined to the appended one", "SET PATH=C:\\", "", "",
       "SET PATH=C:\\\r\nSET RESTARTOBJECTS=STARTUPFOLDERSONLY\r\n"},
      {"another variable that begins like a keyword's line is kept", "SET USERNAME=ME\r\nSET RESTARTOBJECTS\r\n",
       "C:\\NEW.INI", "", "SET USERNAME=ME\r\nSET RESTARTOBJECTS\r\n"},
  };
  for (const RewriteCase& c : cases)
    EXPECT_EQ(RewriteProfileLines(c.before, c.user, c.system), c.after) << c.name;
}

class WorkplaceSwitchTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    TheWorkplaceSettings() = WorkplaceSettings{};
    prefix.WriteHostFile("drives/C/CONFIG.SYS", kDefaultConfigSys);
  }
  void TearDown() override {
    TheWorkplaceSettings() = WorkplaceSettings{};
  }
  std::string ConfigSys() const { return prefix.ReadHostFile("drives/C/CONFIG.SYS"); }
  bool TemporaryLeft() const { return fs::exists(prefix.DriveDir('C') / "KSIMGCFG.TMP"); }
  static ULONG Attributes(const char* path) {
    FILESTATUS3 status{};
    EXPECT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status), 0u) << path;
    return status.attrFile;
  }
  static void SetAttributes(const char* path, ULONG attributes) {
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status), 0u);
    status.attrFile = attributes;
    ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0), 0u);
  }
  // A workplace whose desktop has been made: its location entry names it.
  static void MakeStartedWorkplace(const char* user, const char* system) {
    HINI hini = PrfOpenProfile(0, user);
    ASSERT_NE(hini, 0u);
    const ULONG handle = 0x30002;
    EXPECT_TRUE(PrfWriteProfileData(hini, "PM_Workplace:Location", "<WP_DESKTOP>", &handle, sizeof handle));
    EXPECT_TRUE(PrfWriteProfileString(hini, "PM_Workplace:Restart", "Folder", "1"));
    PrfCloseProfile(hini);
    os2::test::WriteProfileString(system, "FolderWorkareaRunningObjects", "Object", "1");
  }
  static bool HasApplication(HINI hini, const char* app) {
    ULONG size = 0;
    return PrfQueryProfileSize(hini, app, nullptr, &size) && size > 0;
  }
  static bool HasApplication(const char* path, const char* app) {
    HINI hini = PrfOpenProfile(0, path);
    const bool has = HasApplication(hini, app);
    PrfCloseProfile(hini);
    return has;
  }

  WorkplaceSettings& settings = TheWorkplaceSettings();
  test::ReportedLines reported;
};

TEST_F(WorkplaceSwitchTest, WriteConfigSysProfilesReplacesTheFileAndLeavesNoTemporaryFile) {
  settings.SetUserProfile("C:\\OS2\\OS21.INI");
  settings.SetSystemProfile("C:\\OS2\\OS2SYS1.INI");
  SetAttributes("C:\\CONFIG.SYS", FILE_READONLY | FILE_SYSTEM);

  ASSERT_EQ(WriteConfigSysProfiles(), 0u);
  EXPECT_EQ(ConfigSys(), RewriteProfileLines(kDefaultConfigSys, "C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI"));
  EXPECT_FALSE(TemporaryLeft());
  EXPECT_EQ(reported.Lines(), std::vector<std::string>{"Updating C:\\CONFIG.SYS"});
}

// The pair the next system start takes: every spelling a system start
// reads, the last line of each kind winning, remarks and other lines not.
TEST_F(WorkplaceSwitchTest, TheBootProfilesAreWhatTheLinesOfConfigSysName) {
  const struct {
    const char* configSys;
    const char* user;
    const char* system;
  } cases[] = {
      {"SET USER_INI=C:\\OS2\\OS2.INI\r\nSET SYSTEM_INI=C:\\OS2\\OS2SYS.INI\r\n", "C:\\OS2\\OS2.INI",
       "C:\\OS2\\OS2SYS.INI"},
      {"  set user_ini = C:\\OS2\\OS23.INI  \r\nREM SET SYSTEM_INI=C:\\X.INI\r\n", "C:\\OS2\\OS23.INI", ""},
      {"SET USER_INI=C:\\A.INI\r\nSET USER_INI=C:\\B.INI\r\nSET USERNAME=ME\r\n", "C:\\B.INI", ""},
      {"LIBPATH=.;C:\\OS2\\DLL\r\n", "", ""},
  };
  for (const auto& c : cases) {
    prefix.WriteHostFile("drives/C/CONFIG.SYS", c.configSys);
    const BootProfiles boot = ReadBootProfiles();
    EXPECT_EQ(boot.userProfile, c.user) << c.configSys;
    EXPECT_EQ(boot.systemProfile, c.system) << c.configSys;
  }
  fs::remove(prefix.DriveDir('C') / "CONFIG.SYS");
  EXPECT_EQ(ReadBootProfiles().userProfile, "");
}

TEST_F(WorkplaceSwitchTest, AMissingConfigSysIsAccessDeniedAndCreatesNothing) {
  fs::remove(prefix.DriveDir('C') / "CONFIG.SYS");
  settings.SetUserProfile("C:\\OS2\\OS21.INI");
  EXPECT_EQ(WriteConfigSysProfiles(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "CONFIG.SYS"));
  EXPECT_FALSE(TemporaryLeft());
}

TEST_F(WorkplaceSwitchTest, ATemporaryFileThatCannotBeWrittenLeavesConfigSysAlone) {
  settings.SetUserProfile("C:\\OS2\\OS21.INI");
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].capacity = 1; });
  EXPECT_EQ(WriteConfigSysProfiles(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ConfigSys(), kDefaultConfigSys);
  EXPECT_FALSE(TemporaryLeft());
}

TEST_F(WorkplaceSwitchTest, AFailedRenameLeavesTheOldConfigSysWhole) {
  SetAttributes("C:\\CONFIG.SYS", FILE_READONLY | FILE_SYSTEM);
  settings.SetUserProfile("C:\\OS2\\OS21.INI");
  settings.SetSystemProfile("C:\\OS2\\OS2SYS1.INI");
  std::string writtenBeforeRename;
  SetConfigSysRenameStep([&](std::string_view temporary, std::string_view configSys) -> APIRET {
    EXPECT_EQ(temporary, "C:\\KSIMGCFG.TMP");
    EXPECT_EQ(configSys, "C:\\CONFIG.SYS");
    writtenBeforeRename = prefix.ReadHostFile("drives/C/KSIMGCFG.TMP");
    return ERROR_SHARING_VIOLATION;
  });

  EXPECT_EQ(WriteConfigSysProfiles(), ERROR_SHARING_VIOLATION);
  SetConfigSysRenameStep(nullptr);
  EXPECT_EQ(writtenBeforeRename, RewriteProfileLines(kDefaultConfigSys, "C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI"));
  EXPECT_EQ(ConfigSys(), kDefaultConfigSys);
  EXPECT_EQ(Attributes("C:\\CONFIG.SYS"), FILE_READONLY | FILE_SYSTEM);
  EXPECT_FALSE(TemporaryLeft());
}

TEST_F(WorkplaceSwitchTest, SwitchingResetsTheShellAndWritesConfigSys) {
  MakeStartedWorkplace("C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI");
  ASSERT_NO_FATAL_FAILURE(MakeStartedWorkplace(os2::test::kRunningUserProfile, os2::test::kRunningSystemProfile));

  EXPECT_EQ(SwitchWorkplace(0, "c:\\os2\\os21.ini", "C:\\OS2\\.\\OS2SYS1.INI"), 1u);

  const os2::dos::SystemState state = os2::dos::CurrentSystemState();
  EXPECT_EQ(state.userProfile, "C:\\OS2\\OS21.INI");
  EXPECT_EQ(state.systemProfile, "C:\\OS2\\OS2SYS1.INI");
  EXPECT_EQ(settings.PreviousUserProfile(), "C:\\OS2\\OS2.INI");
  EXPECT_EQ(settings.PreviousSystemProfile(), "C:\\OS2\\OS2SYS.INI");
  EXPECT_EQ(settings.UserProfile(), "C:\\OS2\\OS21.INI");
  EXPECT_EQ(ConfigSys(), RewriteProfileLines(kDefaultConfigSys, "C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI"));
  for (const char* path : {"C:\\OS2\\OS2.INI", "C:\\OS2\\OS21.INI"})
    EXPECT_FALSE(HasApplication(path, "PM_Workplace:Restart")) << path;
  for (const char* path : {"C:\\OS2\\OS2SYS.INI", "C:\\OS2\\OS2SYS1.INI"})
    EXPECT_FALSE(HasApplication(path, "FolderWorkareaRunningObjects")) << path;
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{
                          "Restarting the Workplace Shell", "Old User Profile is C:\\OS2\\OS2.INI",
                          "Old System Profile is C:\\OS2\\OS2SYS.INI", "Checking for Valid User Profile",
                          "New User Profile is C:\\OS2\\OS21.INI", "New System Profile is C:\\OS2\\OS2SYS1.INI",
                          "Restarting the workplace shell", "Updating C:\\CONFIG.SYS", "Completed Workplace Reset"}));
}

TEST_F(WorkplaceSwitchTest, OmittedProfilesComeFromTheRecordAndConfigSysOnlyWhenAsked) {
  MakeStartedWorkplace("C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI");
  settings.SetUserProfile("C:\\OS2\\OS21.INI");
  settings.SetSystemProfile("C:\\OS2\\OS2SYS1.INI");
  settings.SetUpdateConfigSys(0);
  EXPECT_EQ(SwitchWorkplace(0, std::nullopt, std::nullopt), 1u);
  EXPECT_EQ(os2::dos::CurrentSystemState().userProfile, "C:\\OS2\\OS21.INI");
  EXPECT_EQ(ConfigSys(), kDefaultConfigSys);

  settings = WorkplaceSettings{};
  settings.SetUserProfile("C:\\OS2\\OS21.INI");
  EXPECT_EQ(SwitchWorkplace(0, std::nullopt, std::nullopt), 1u);  // no system profile: nothing happens
  EXPECT_FALSE(settings.PreviousUserProfile());
}

TEST_F(WorkplaceSwitchTest, AnInvalidUserProfileLeavesTheRunningWorkplaceAndConfigSysAlone) {
  os2::test::WriteProfileString("C:\\OS2\\EMPTY.INI", "PM_Colors", "Background", "0 0 0");
  os2::test::WriteProfileString("C:\\OS2\\OS2SYS1.INI", "PM_Test", "Profile", "system");

  EXPECT_EQ(SwitchWorkplace(0, "C:\\OS2\\EMPTY.INI", "C:\\OS2\\OS2SYS1.INI"), 1u);
  EXPECT_EQ(os2::dos::CurrentSystemState().userProfile, os2::test::kRunningUserProfile);
  EXPECT_EQ(ConfigSys(), kDefaultConfigSys);
  EXPECT_EQ(reported.Lines().back(), "Invalid User Profile");
}

TEST_F(WorkplaceSwitchTest, AProfileThatIsNotThereIsNotCreatedAndNothingIsSwitched) {
  MakeStartedWorkplace("C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI");
  EXPECT_EQ(SwitchWorkplace(0, "C:\\OS2\\OS21.INI", "C:\\OS2\\TYPO.INI"), 1u);
  EXPECT_EQ(reported.Lines().back(), "Profile C:\\OS2\\TYPO.INI cannot be used (error 2)");
  EXPECT_FALSE(fs::exists(prefix.DriveDir('C') / "OS2" / "TYPO.INI"));
  EXPECT_EQ(os2::dos::CurrentSystemState().systemProfile, os2::test::kRunningSystemProfile);
  EXPECT_EQ(ConfigSys(), kDefaultConfigSys);
}

}  // namespace
}  // namespace wddesk
