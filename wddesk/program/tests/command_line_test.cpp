// The command line read in-process: switch matching, values, numbers, and
// what each switch leaves in the settings profile and the record.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "test_running_profiles.h"

namespace wddesk {
namespace {

// Feeds words to the command-line readers inside the test process and checks what they return or
// leave behind. Arguments puts a program name in front and passes the words through
// UpperCaseArguments, so the tests may write switches in either case. The fixture's Read hands the
// result to ReadSecondPass with a RunState and a WorkplaceSettings. Lasting switches are then
// looked up in the settings profile, the others in those two records. Profile and records last for
// a whole test, so successive Read calls build on each other. The first-pass test closes the
// profile before it names another directory for it.
std::vector<std::string> Arguments(std::vector<const char*> words) {
  words.insert(words.begin(), "wddesk");
  return UpperCaseArguments(static_cast<int>(words.size()), words.data());
}

// An empty value and no value are different answers: "/LOC=" gives "", "/LOC" gives nullopt. The
// name may start anywhere in the argument, and the slash is part of it, which is why "/LOG" is not
// found in "/NOLOGO".
TEST(SwitchValueTest, TakesTheTextAfterTheFirstEqualsSignBehindTheName) {
  struct Case {
    const char* argument;
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"/LOC=C:\\SETS", "/LOC", "C:\\SETS"},
      {"/LOC=C:\\A=B", "/LOC", "C:\\A=B"},
      {"/LOC=", "/LOC", ""},
      {"/LOC", "/LOC", std::nullopt},
      {"X=1/LOC", "/LOC", std::nullopt},  // an "=" before the name is not its value
      {"/NOLOGO/LOC=D:\\X", "/LOC", "D:\\X"},
      {"/NOLOGO", "/LOG", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SwitchValue(c.argument, c.name), c.value) << c.argument;
}

// Reading stops at the first character that does not fit, so "12X" gives 12 and text without a
// leading number gives 0. A sign must touch its digits: "- 4" stops at the blank and gives 0.
TEST(ReadNumberTest, ReadsDecimalWithBlanksAndSignElseZero) {
  struct Case {
    const char* text;
    LONG value;
  } cases[] = {{"50", 50}, {"  12", 12}, {"-3", -3}, {"+7", 7}, {"12X", 12}, {"ABC", 0}, {"", 0}, {"- 4", 0}};
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << c.text;
}

class CommandLineTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    OpenSettingsProfile(0);
    ASSERT_TRUE(SettingsProfileIsOpen());
  }
  // The first-pass test arrives here with the profile already closed, so the close is then called
  // a second time.
  void TearDown() override { CloseSettingsProfile(); }

  void Read(std::vector<const char*> words) { ReadSecondPass(Arguments(std::move(words)), state, settings); }
  static std::string LogFileSpec() {
    char buffer[kSettingsPathSize] = {};
    return ReadLogFileSpec(sizeof buffer, buffer) ? buffer : "<none>";
  }

  RunState state;
  WorkplaceSettings settings;
};

TEST_F(CommandLineTest, LastingSwitchesAreWrittenAtOnceAndNoSwitchHidesInsideItsNegation) {
  // The preset is the opposite of what the switch sets, so a longer switch
  // also read as the shorter one inside it would leave the wrong value.
  struct Case {
    const char* argument;
    void (*preset)();
    ULONG (*read)();
    ULONG expected;
  } cases[] = {
      {"/noupdate", [] { WriteUpdateConfigSys(1); }, ReadUpdateConfigSys, 0},
      {"/NOUPDATE", [] { WriteUpdateConfigSys(1); }, ReadUpdateConfigSys, 0},
      {"/UPDATE", [] { WriteUpdateConfigSys(0); }, ReadUpdateConfigSys, 1},
      {"/NOREUSE", [] { WriteReUseDefaultNames(1); }, ReadReUseDefaultNames, 0},
      {"/REUSE", [] { WriteReUseDefaultNames(0); }, ReadReUseDefaultNames, 1},
      {"/CLEANUP", [] { WriteCleanupAfterRestore(0); }, ReadCleanupAfterRestore, 1},
      {"/NOCLEANUP", [] { WriteCleanupAfterRestore(1); }, ReadCleanupAfterRestore, 0},
      {"/PORTABLE", [] { WriteRunPortabilityProcedure(0); }, ReadRunPortabilityProcedure, 1},
      {"/notportable", [] { WriteRunPortabilityProcedure(1); }, ReadRunPortabilityProcedure, 0},
      {"/MAXREVS=  4", [] { WriteMaxGenerations(9); }, ReadMaxGenerations, 4},
      {"/MAXREVS=many", [] { WriteMaxGenerations(9); }, ReadMaxGenerations, 0},
      {"/MAXREVS", [] { WriteMaxGenerations(9); }, ReadMaxGenerations, 9},
      {"/MAXDESKS=50", [] { WriteMaxWorkplaces(36); }, ReadMaxWorkplaces, 50},
  };
  // The rows share one profile, but each sets its own start value, so their order does not matter.
  // With 9 preset, "/MAXREVS=many" has a value that reads as 0 and stores 0, while a bare
  // "/MAXREVS" has no value and leaves the 9.
  for (const Case& c : cases) {
    c.preset();
    Read({c.argument});
    EXPECT_EQ(c.read(), c.expected) << c.argument;
  }
}

TEST_F(CommandLineTest, MaxDesksIsStoredAsGivenAndCappedWhenLoaded) {
  Read({"/MAXDESKS=50"});
  LoadSettings(settings);
  // The profile must still hold 50 after the load: the cap of 36 applies to the record and is not
  // written back.
  EXPECT_EQ(ReadMaxWorkplaces(), 50u);
  EXPECT_EQ(settings.MaxWorkplaces(), 36u);
}

TEST_F(CommandLineTest, LogFileIsReadInUpperCaseAndEmptyOrBareLogChangesNothing) {
  Read({"/LOG=c:\\x.log"});
  EXPECT_EQ(LogFileSpec(), "C:\\X.LOG");
  Read({"/LOG="});
  Read({"/LOG"});
  Read({"/NOLOGO"});
  EXPECT_EQ(LogFileSpec(), "C:\\X.LOG");
  Read({"/NOAUDIT"});
  EXPECT_EQ(LogFileSpec(), "<none>");
}

// An empty /LOC= is skipped, unlike an empty /SRC=, which does reach the record.
TEST_F(CommandLineTest, EmptyArchiveLocationChangesNothing) {
  Read({"/LOC=D:\\SETS"});
  Read({"/LOC="});
  char location[kSettingsPathSize] = {};
  ReadArchiveLocation(sizeof location, location);
  EXPECT_STREQ(location, "D:\\SETS");
}

TEST_F(CommandLineTest, LastOperationSwitchWinsAndNoPromptClearsTheLogo) {
  Read({"/BACKUP", "/RESTORE"});
  EXPECT_EQ(state.operation, Operation::Restore);
  Read({"/RESTORE", "/backup"});
  EXPECT_EQ(state.operation, Operation::Backup);
  Read({"/new"});
  EXPECT_EQ(state.operation, Operation::NewWorkplace);
  // No earlier Read in this test touched these two, so they also show that the operation switches
  // leave prompting and the logo alone.
  EXPECT_EQ(state.unattended, 0u);
  EXPECT_EQ(state.showLogo, 1u);
  Read({"/NOPROMPT/SWITCH"});  // several switches in one argument
  EXPECT_EQ(state.operation, Operation::Switch);
  EXPECT_EQ(state.unattended, 1u);
  EXPECT_EQ(state.showLogo, 0u);
}

TEST_F(CommandLineTest, ProfileAndResourceSwitchesFillPendingValuesAndTheRecord) {
  Read({"/usr=c:\\w\\u.ini", "/SYS=C:\\W\\S.INI", "/URC=C:\\U.RC", "/SRC=", "/REV=2"});
  EXPECT_EQ(state.pendingUserProfile, "C:\\W\\U.INI");
  EXPECT_EQ(settings.UserProfile(), "C:\\W\\U.INI");
  EXPECT_EQ(state.pendingSystemProfile, "C:\\W\\S.INI");
  EXPECT_EQ(settings.SystemProfile(), "C:\\W\\S.INI");
  EXPECT_EQ(settings.UserResourceFile(), "C:\\U.RC");
  EXPECT_EQ(settings.SystemResourceFile(), "");  // taken as it is
  EXPECT_EQ(settings.RevisionLevel(), 2u);
  EXPECT_FALSE(settings.DesktopDirectory());
}

TEST_F(CommandLineTest, DesktopReadsTheOnlineWorkplaceWhateverTheCaseOfItsName) {
  ASSERT_TRUE(WriteOnlineWorkplace("Work", {"C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI", "C:\\Desktop1"}));
  // The unknown name goes first, while the records are still empty, so anything it filled in would
  // show.
  Read({"/DESKTOP=NOSUCH"});
  EXPECT_FALSE(settings.UserProfile());
  EXPECT_FALSE(state.pendingUserProfile);

  // The argument arrives as WORK and must find the entry "Work". The paths keep the case they were
  // stored in, since they come from the entry and not from the command line.
  Read({"/desktop=work"});
  EXPECT_EQ(state.pendingDesktopDirectory, "C:\\Desktop1");
  EXPECT_EQ(settings.UserProfile(), "C:\\OS2\\OS21.INI");
  EXPECT_EQ(settings.SystemProfile(), "C:\\OS2\\OS2SYS1.INI");
  EXPECT_EQ(settings.DesktopDirectory(), "C:\\Desktop1");
}

TEST_F(CommandLineTest, FirstPassTakesTheResponseFileAndTheProfileDirectory) {
  // /PROF= decides where the profile is found, so the one opened by SetUp must not be in use:
  // D:\SETTINGS then gives D:\SETTINGS\WENDARO.INI.
  CloseSettingsProfile();
  ReadFirstPass(Arguments({"/rsp=c:\\run.rsp", "/PROF=D:\\SETTINGS"}), settings);
  EXPECT_EQ(settings.ResponseFile(), "C:\\RUN.RSP");
  char path[kSettingsPathSize] = {};
  LocateSettingsProfile(sizeof path, path);
  EXPECT_STREQ(path, "D:\\SETTINGS\\WENDARO.INI");
}

}  // namespace
}  // namespace wddesk
