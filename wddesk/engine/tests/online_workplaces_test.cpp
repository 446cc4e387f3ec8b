/*
 * Checks how a user profile is recognised, how the files of a listed workplace are removed, and
 * how workplaces on the drives are found and entered in the list. The fixture builds profile pairs
 * and desktops under a prefix directory, then the tests write list entries and call the engine.
 * Results are read back from three places: the host files under the prefix, the entries in the
 * settings profile, and the progress lines caught by the fixture's queue. The settings record, the
 * stop flag and the progress window are shared by the whole process, so the fixture resets them
 * around a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/provision.h"
#include "dos/state.h"
#include "engine/online_workplaces.h"
#include "engine/progress.h"
#include "prf/makeini.h"
#include "reported_lines.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "test_running_profiles.h"
#include "wps/handle_table.h"

namespace wddesk {
namespace {
namespace fs = std::filesystem;
using os2::test::kRunningSystemProfile;
using os2::test::kRunningUserProfile;

class OnlineWorkplacesTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    // The settings record is one global object, so values left by an earlier test would otherwise
    // carry over into this one.
    TheWorkplaceSettings() = WorkplaceSettings{};
    hab = WinInitialize(0);
    // The directory is made on the host first, so that the settings profile opened below has a
    // place to live in.
    fs::create_directories(prefix.DriveDir('C') / "WD");
    ASSERT_EQ(SetSettingsDirectory("C:\\WD"), 0u);
    OpenSettingsProfile(hab);
    // The open call's result is not looked at, so success is asked for separately. A fatal failure
    // here keeps the test body from running without a list to work on.
    ASSERT_TRUE(SettingsProfileIsOpen());
  }
  void TearDown() override {
    // The profile is closed while the anchor block it was opened with is still valid; WinTerminate
    // comes last for that reason. The stop flag must be cleared because DiscoveryStopsWhenAsked
    // leaves it set, and a later discovery would then end before its first pair.
    CloseSettingsProfile();
    ClearStopRequest();
    WinTerminate(hab);
  }

  // Turns an OS/2 path into its host path: "C:\\OS2\\OS21.INI" becomes "C:/OS2/OS21.INI", the
  // letter C picks the drive directory, and dropping three characters leaves "OS2/OS21.INI". The
  // path must therefore be a full one with drive letter, colon and root; a relative path would
  // lose its first three characters. The argument is taken by value because it is rewritten in
  // place.
  fs::path Host(std::string path) const {
    for (char& c : path)
      if (c == '\\') c = '/';
    return prefix.DriveDir(path[0]) / path.substr(3);
  }
  // A workplace as the shell leaves it: both profiles, the desktop
  // directory with a folder in it, the desktop's record in the system
  // profile's handle table and its location in the user profile. The
  // shell writes those for the running pair, so the pair runs meanwhile.
  void MakeWorkplace(const std::string& user, const std::string& system, const std::string& desktop) {
    fs::create_directories(Host(desktop) / "Folder");
    os2::test::WriteProfileString(user.c_str(), "PM_Test", "Profile", "user");
    os2::test::WriteProfileString(system.c_str(), "PM_Test", "Profile", "system");
    // The present state is kept so that the last step can put the old pair back. Only the two
    // profile names differ in the copy.
    const os2::dos::SystemState before = os2::dos::CurrentSystemState();
    os2::dos::SystemState state = before;
    state.userProfile = user;
    state.systemProfile = system;
    ASSERT_EQ(os2::dos::UpdateSystemState(state), 0u);
    USHORT handle = 0;
    // This must come after the switch, because the handle is recorded in the system profile that
    // is running at the time.
    ASSERT_EQ(os2::wps::QueryPathHandle(desktop, handle), 0u) << desktop;
    const ULONG object = os2::wps::FileSystemObjectHandle(handle);
    // HINI_USERPROFILE means the running user profile, so this write also has to happen before the
    // old pair returns. What is stored is the four-byte object handle, not the path; finding the
    // desktop later takes both this value and the record in the handle table.
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "PM_Workplace:Location", "<WP_DESKTOP>", &object, sizeof object));
    ASSERT_EQ(os2::dos::UpdateSystemState(before), 0u);
  }
  void MakeRunningWorkplace() { MakeWorkplace(kRunningUserProfile, kRunningSystemProfile, "C:\\Desktop"); }

  std::optional<OnlineWorkplace> Listed(const char* name) { return QueryOnlineWorkplace(name); }
  // Lists the entry names by asking for the application's data with a null key, which yields the
  // key names, each ended by a zero. The block has one byte more than the reported size, so it is
  // never empty: with no entries the size stays 0 and the single zero byte reads as an empty list.
  // Names come in the order the profile holds them, and the tests compare that order too.
  std::vector<std::string> ListedNames() {
    ULONG size = 0;
    PrfQueryProfileSize(SettingsProfileHandle(), kDesktopsApplication, nullptr, &size);
    std::vector<char> block(size + 1, '\0');
    PrfQueryProfileData(SettingsProfileHandle(), kDesktopsApplication, nullptr, block.data(), &size);
    return SplitNameList(block);
  }

  HAB hab = 0;
  // Being a member, it is attached as the progress window before SetUp runs and detached after
  // TearDown, so Lines() also holds whatever was reported while a test was being prepared.
  test::ReportedLines reported;
};

// --- CheckUserProfile ---------------------------------------------------------------

TEST_F(OnlineWorkplacesTest, AProfileFromIniRcThatNeverStartedIsUsableAndAnEmptyOneIsNot) {
  ASSERT_EQ(os2::dos::ProvisionPrefix(prefix.dir()), 0u);
  ASSERT_EQ(os2::prf::BuildProfileFromScript("C:\\OS2\\NEW.INI", "C:\\OS2\\INI.RC"), 0);
  EXPECT_EQ(CheckUserProfile(hab, "C:\\OS2\\NEW.INI"), kUsableUserProfile);

  prefix.WriteHostFile("drives/C/OS2/EMPTY.INI", "");
  // Opening and closing the empty file succeeds, which shows that the refusal below comes from
  // what the profile lacks and not from a failure to open it.
  HINI empty = PrfOpenProfile(hab, "C:\\OS2\\EMPTY.INI");
  ASSERT_NE(empty, 0u);
  PrfCloseProfile(empty);
  EXPECT_EQ(CheckUserProfile(hab, "C:\\OS2\\EMPTY.INI"), kNotAUserProfile);
}

TEST_F(OnlineWorkplacesTest, UserProfileCheckCases) {
  struct Case {
    const char* name;
    const char* app;
    const char* key;
    std::string value;
    ULONG expected;
  };
  // Two kinds of key make a profile usable: a <WP_DESKTOP> location of sufficient size, or an
  // install key whose second field is exactly WPDesktop. The handle is built with an explicit
  // length of 4 because it contains zero bytes; without it the string would end after \x02. "ab"
  // has only 2 bytes and is refused. For install keys the key name decides: the last case is
  // accepted with the value "x" and without a third field.
  const Case cases[] = {
      {"desktop location", "PM_Workplace:Location", "<WP_DESKTOP>", std::string("\x02\x00\x03\x00", 4),
       kUsableUserProfile},
      {"a location too short to hold a handle", "PM_Workplace:Location", "<WP_DESKTOP>", "ab", kNotAUserProfile},
      {"another object's location", "PM_Workplace:Location", "<WP_OS2SYS>", std::string("\x02\x00\x03\x00", 4),
       kNotAUserProfile},
      {"desktop install key", "PM_InstallObject", "My Desk;WPDesktop;?:\\", "OBJECTID=<WP_DESKTOP>",
       kUsableUserProfile},
      {"install key of a folder", "PM_InstallObject", "Desktop;WPFolder;?:\\", "x", kNotAUserProfile},
      {"class name must match exactly", "PM_InstallObject", "Desk;WPDesktopX;?:\\", "x", kNotAUserProfile},
      {"install key without location field", "PM_InstallObject", "Desk;WPDesktop", "x", kUsableUserProfile},
  };
  for (const Case& c : cases) {
    // The same file name serves each case, so the old file has to go first. Otherwise the desktop
    // location written by the first case would still be there and make the later ones usable.
    fs::remove(Host("C:\\OS2\\CASE.INI"));
    HINI hini = PrfOpenProfile(hab, "C:\\OS2\\CASE.INI");
    ASSERT_NE(hini, 0u);
    ASSERT_TRUE(PrfWriteProfileData(hini, c.app, c.key, c.value.data(), static_cast<ULONG>(c.value.size())));
    PrfCloseProfile(hini);
    EXPECT_EQ(CheckUserProfile(hab, "C:\\OS2\\CASE.INI"), c.expected) << c.name;
  }
  // A profile that does not exist counts as usable. The check must not leave a file behind, which
  // matters because PrfOpenProfile creates a missing one, as the loop above relies on.
  EXPECT_EQ(CheckUserProfile(hab, "C:\\OS2\\MISSING.INI"), kUsableUserProfile);
  EXPECT_FALSE(fs::exists(Host("C:\\OS2\\MISSING.INI")));
}

// --- RemoveOnlineWorkplace ------------------------------------------------------------

TEST_F(OnlineWorkplacesTest, RemovingAListedWorkplaceDeletesItsFilesAndKeepsTheEntry) {
  // The running workplace is needed even though another one is removed: its desktop must be
  // resolvable for the removal to tell that C:\Desktop1 is a different one.
  MakeRunningWorkplace();
  MakeWorkplace("C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI", "C:\\Desktop1");
  ASSERT_TRUE(WriteOnlineWorkplace("Second", {"C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI", "C:\\Desktop1"}));

  EXPECT_EQ(RemoveOnlineWorkplace(hab, "Second"), 0u);
  EXPECT_FALSE(fs::exists(Host("C:\\OS2\\OS21.INI")));
  EXPECT_FALSE(fs::exists(Host("C:\\OS2\\OS2SYS1.INI")));
  EXPECT_FALSE(fs::exists(Host("C:\\Desktop1")));
  EXPECT_TRUE(fs::exists(Host("C:\\Desktop\\Folder")));
  EXPECT_TRUE(Listed("Second"));
  // The order is fixed as well: user profile, system profile, then the desktop tree.
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Removing Workplace Image...", "Deleting C:\\OS2\\OS21.INI",
                                                        "Deleting C:\\OS2\\OS2SYS1.INI", "Deleting C:\\Desktop1",
                                                        "Workplace Image removed"}));
}

TEST_F(OnlineWorkplacesTest, RemovingTheRunningWorkplaceDeletesNothing) {
  MakeRunningWorkplace();
  // The entry is spelled in another case than the running names, so the comparison has to ignore
  // case. The messages repeat the entry's own spelling. Sparing files in use is no error, and the
  // result is still 0.
  ASSERT_TRUE(WriteOnlineWorkplace("Running", {"c:\\os2\\os2.ini", "C:\\OS2\\OS2SYS.INI", "C:\\DESKTOP"}));
  EXPECT_EQ(RemoveOnlineWorkplace(hab, "Running"), 0u);
  EXPECT_TRUE(fs::exists(Host(kRunningUserProfile)));
  EXPECT_TRUE(fs::exists(Host(kRunningSystemProfile)));
  EXPECT_TRUE(fs::exists(Host("C:\\Desktop\\Folder")));
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Removing Workplace Image...",
                                                        "c:\\os2\\os2.ini in use by the active workplace",
                                                        "C:\\OS2\\OS2SYS.INI in use by the active workplace",
                                                        "C:\\DESKTOP in use by the active workplace",
                                                        "Workplace Image removed"}));
}

TEST_F(OnlineWorkplacesTest, ARunningDesktopThatCannotBeResolvedIsNotDeleted) {
  // The running pair has no desktop location, so its desktop cannot be told.
  fs::create_directories(Host("C:\\Desktop\\Folder"));
  ASSERT_TRUE(WriteOnlineWorkplace("Running", {kRunningUserProfile, kRunningSystemProfile, "C:\\Desktop"}));
  // An unknown running desktop is no reason to fail: the call returns 0 and leaves the directory
  // in place.
  EXPECT_EQ(RemoveOnlineWorkplace(hab, "Running"), 0u);
  EXPECT_TRUE(fs::exists(Host("C:\\Desktop\\Folder")));
}

TEST_F(OnlineWorkplacesTest, FailedDeletionsAreReportedWithTheirPlaces) {
  MakeRunningWorkplace();
  prefix.AddDrive('D');
  fs::create_directories(prefix.DriveDir('D') / "Desk");
  prefix.WriteHostFile("drives/D/U.INI", "u");
  prefix.WriteHostFile("drives/D/S.INI", "s");
  // Write protection is switched on only after the files are in place. They are real and deletable
  // until then, so the failures below come from the protection alone.
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['D'].writeProtected = true; });
  ASSERT_TRUE(WriteOnlineWorkplace("Other", {"D:\\U.INI", "D:\\S.INI", "D:\\Desk"}));
  EXPECT_EQ(RemoveOnlineWorkplace(hab, "Other"), ERROR_WRITE_PROTECT);
  const std::vector<std::string>& lines = reported.Lines();
  // ERROR_WRITE_PROTECT is 19. Three different places must be reported, one for each of the two
  // profiles and the desktop, so a failed deletion does not stop the ones after it.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error 19 occurred on line 4286"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error 19 occurred on line 4311"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error 19 occurred on line 4336"), lines.end());
  EXPECT_EQ(RemoveOnlineWorkplace(hab, "Unknown"), ERROR_FILE_NOT_FOUND);
}

// --- DiscoverWorkplaces ---------------------------------------------------------------

TEST_F(OnlineWorkplacesTest, DiscoveryEntersASlotWorkplaceAndTheRunningOne) {
  MakeRunningWorkplace();
  MakeWorkplace("C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI", "C:\\Desktop1");
  // Profiles without a desktop, and a lone user profile, are passed over.
  os2::test::WriteProfileString("C:\\OS2\\OS22.INI", "PM_Test", "Profile", "user");
  os2::test::WriteProfileString("C:\\OS2\\OS2SYS2.INI", "PM_Test", "Profile", "system");
  // Slot 3 has no OS2SYS3.INI, so no "Checking" line is expected for it. Slot 2 has both files and
  // is checked, but no "Found" line follows.
  os2::test::WriteProfileString("C:\\OS2\\OS23.INI", "PM_Test", "Profile", "user");

  EXPECT_EQ(DiscoverWorkplaces(hab), 0u);
  // An entry is named after the last part of its desktop path, so C:\Desktop1 is listed as
  // "Desktop1". The numbered slots are gone through before the running pair, which gives this
  // order.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Desktop1", "Desktop"}));
  const std::optional<OnlineWorkplace> one = Listed("Desktop1");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->userProfile, "C:\\OS2\\OS21.INI");
  EXPECT_EQ(one->systemProfile, "C:\\OS2\\OS2SYS1.INI");
  EXPECT_EQ(one->desktopDirectory, "C:\\Desktop1");
  EXPECT_EQ(Listed("Desktop")->userProfile, kRunningUserProfile);
  EXPECT_EQ(reported.Lines(),
            (std::vector<std::string>{"Beginning workplace discovery",
                                      "Checking profiles C:\\OS2\\OS21.INI and C:\\OS2\\OS2SYS1.INI",
                                      "Found workplace C:\\Desktop1",
                                      "Inserting workplace C:\\Desktop1 into on-line list",
                                      "Checking profiles C:\\OS2\\OS22.INI and C:\\OS2\\OS2SYS2.INI",
                                      "Checking for default workplace",
                                      "Checking profiles C:\\OS2\\OS2.INI and C:\\OS2\\OS2SYS.INI",
                                      "Found workplace C:\\Desktop",
                                      "Inserting workplace C:\\Desktop into on-line list",
                                      "Completed Workplace discovery"}));

  reported.Clear();
  EXPECT_EQ(DiscoverWorkplaces(hab), 0u);  // a second run finds them listed
  const std::vector<std::string>& again = reported.Lines();
  // rfind with position 0 can match only at the start of the line, so this counts the lines that
  // begin with "Inserting".
  EXPECT_EQ(std::count_if(again.begin(), again.end(),
                          [](const std::string& line) { return line.rfind("Inserting", 0) == 0; }),
            0);
}

TEST_F(OnlineWorkplacesTest, AListedWorkplaceWhoseDesktopMovedIsUpdatedUnderItsName) {
  MakeRunningWorkplace();
  MakeWorkplace("C:\\OS2\\OS24.INI", "C:\\OS2\\OS2SYS4.INI", "C:\\Work\\Desk4");
  // The entry is matched by its profiles, here in lower case, while its desktop is out of date.
  // The new directory must go in under "Mine" rather than under a new name such as "Desk4".
  ASSERT_TRUE(WriteOnlineWorkplace("Mine", {"c:\\os2\\os24.ini", "C:\\OS2\\OS2SYS4.INI", "C:\\Desktop4"}));
  ASSERT_TRUE(WriteOnlineWorkplace("Running", {kRunningUserProfile, kRunningSystemProfile, "C:\\Desktop"}));

  EXPECT_EQ(DiscoverWorkplaces(hab), 0u);
  // "Mine" was written first but is expected last, since updating an entry moves it behind the
  // others.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Running", "Mine"}));
  EXPECT_EQ(Listed("Mine")->desktopDirectory, "C:\\Work\\Desk4");
  const std::vector<std::string>& lines = reported.Lines();
  // Exactly one update: the "Running" entry already agrees with what is found and is not written
  // again.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Updating on-line workplace list"), 1);
}

TEST_F(OnlineWorkplacesTest, ALongNameIsUpdatedWholeWithoutADuplicate) {
  MakeRunningWorkplace();
  MakeWorkplace("C:\\OS2\\OS24.INI", "C:\\OS2\\OS2SYS4.INI", "C:\\Work\\Desk4");
  // If the 45-character name were cut on its way through the update, the list would show a second,
  // shorter entry, and the lookup by the full name would not give the new directory.
  const std::string longName(45, 'W');
  ASSERT_TRUE(WriteOnlineWorkplace(longName, {"C:\\OS2\\OS24.INI", "C:\\OS2\\OS2SYS4.INI", "C:\\Desktop4"}));
  ASSERT_TRUE(WriteOnlineWorkplace("Running", {kRunningUserProfile, kRunningSystemProfile, "C:\\Desktop"}));

  EXPECT_EQ(DiscoverWorkplaces(hab), 0u);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Running", longName}));
  EXPECT_EQ(Listed(longName.c_str())->desktopDirectory, "C:\\Work\\Desk4");
}

TEST_F(OnlineWorkplacesTest, DiscoveryStopsWhenAsked) {
  MakeRunningWorkplace();
  MakeWorkplace("C:\\OS2\\OS21.INI", "C:\\OS2\\OS2SYS1.INI", "C:\\Desktop1");
  // The request is made before discovery starts, so discovery must not clear it on entry. It is
  // honoured before the first pair is checked, the default workplace is skipped too, and the
  // result is still 0.
  RequestStop();
  EXPECT_EQ(DiscoverWorkplaces(hab), 0u);
  EXPECT_TRUE(ListedNames().empty());
  EXPECT_EQ(reported.Lines(),
            (std::vector<std::string>{"Beginning workplace discovery", "Completed Workplace discovery"}));
}

}  // namespace
}  // namespace wddesk
