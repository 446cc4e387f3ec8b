#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "engine/workplace_slots.h"
#include "reported_lines.h"
#include "settings/workplace_settings.h"
#include "test_running_profiles.h"
#include "wps/handle_table.h"

namespace wddesk {
namespace {
namespace fs = std::filesystem;

// Slots by label: "D" the default names, "0".."z" the generated ones
// beside them.
WorkplaceSlot Slot(const std::string& label) {
  return label == "D" ? DefaultSlot() : GeneratedSlot(DefaultSlot(), std::stoul(label, nullptr, 36));
}

class WorkplaceSlotsTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    TheWorkplaceSettings() = WorkplaceSettings{};
  }
  void TearDown() override {
    TheWorkplaceSettings() = WorkplaceSettings{};
  }

  static fs::path Host(const os2::test::TestPrefix& prefix, const std::string& path) {
    std::string relative = path.substr(3);
    for (char& c : relative)
      if (c == '\\') c = '/';
    return prefix.DriveDir(path[0]) / relative;
  }
  static void SetWritten(const std::string& path, USHORT day, USHORT hours = 12) {
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status), 0u) << path;
    status.fdateLastWrite = FDATE{day, 6, 40};
    status.ftimeLastWrite = FTIME{0, 0, hours};
    ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0), 0u) << path;
  }
  // Puts the slot's three members on the drive, written on the given day
  // of June 2020 (the user profile on its own day when given).
  void Occupy(const WorkplaceSlot& slot, USHORT day, USHORT userProfileDay = 0) {
    fs::create_directories(Host(prefix, slot.desktopDirectory) / "Folder");
    prefix.WriteHostFile(fs::relative(Host(prefix, slot.desktopDirectory) / "Folder" / "file", prefix.dir()), "x");
    for (const std::string* profile : {&slot.userProfile, &slot.systemProfile}) {
      fs::create_directories(Host(prefix, *profile).parent_path());
      prefix.WriteHostFile(fs::relative(Host(prefix, *profile), prefix.dir()), "profile");
    }
    SetWritten(slot.desktopDirectory, day);
    SetWritten(slot.userProfile, userProfileDay ? userProfileDay : day);
    SetWritten(slot.systemProfile, day);
  }
  bool AnyMemberThere(const WorkplaceSlot& slot) const {
    return fs::exists(Host(prefix, slot.desktopDirectory)) || fs::exists(Host(prefix, slot.userProfile)) ||
           fs::exists(Host(prefix, slot.systemProfile));
  }
  void SetImage(const WorkplaceSlot& slot) {
    settings.SetDesktopDirectory(slot.desktopDirectory);
    settings.SetUserProfile(slot.userProfile);
    settings.SetSystemProfile(slot.systemProfile);
  }
  void SetRunning(const WorkplaceSlot& slot) {
    settings.SetPreviousDesktopDirectory(slot.desktopDirectory);
    settings.SetPreviousUserProfile(slot.userProfile);
    settings.SetPreviousSystemProfile(slot.systemProfile);
  }
  APIRET Choose(WorkplaceSlot& chosen, BOOL create = FALSE) {
    return ChooseWorkplaceSlot(chosen.desktopDirectory, chosen.userProfile, chosen.systemProfile, create);
  }

  WorkplaceSettings& settings = TheWorkplaceSettings();
  test::ReportedLines reported;
};

TEST_F(WorkplaceSlotsTest, GeneratedNamesKeepTheImageDirectoriesAndExtensions) {
  EXPECT_EQ(SlotDigit(0), '0');
  EXPECT_EQ(SlotDigit(10), 'a');
  EXPECT_EQ(SlotDigit(35), 'z');
  const WorkplaceSlot three = GeneratedSlot(DefaultSlot(), 3);
  EXPECT_EQ(three.desktopDirectory, "C:\\Desktop3");
  EXPECT_EQ(three.userProfile, "C:\\OS2\\OS23.INI");
  EXPECT_EQ(three.systemProfile, "C:\\OS2\\OS2SYS3.INI");
  const WorkplaceSlot ten = GeneratedSlot({"D:\\WORK\\DESK.OLD", "D:\\P\\USER.PRF", "E:\\SYS"}, 10);
  EXPECT_EQ(ten.desktopDirectory, "D:\\WORK\\Desktopa.OLD");
  EXPECT_EQ(ten.userProfile, "D:\\P\\OS2a.PRF");
  EXPECT_EQ(ten.systemProfile, "E:\\OS2SYSa");
}

TEST_F(WorkplaceSlotsTest, TheDefaultSlotIsOnTheBootDrive) {
  prefix.AddDrive('E');
  prefix.Configure([](os2::dos::SystemConfig& config) { config.bootDrive = 'E'; });
  const WorkplaceSlot slot = DefaultSlot();
  EXPECT_EQ(slot.desktopDirectory, "E:\\Desktop");
  EXPECT_EQ(slot.userProfile, "E:\\OS2\\OS2.INI");
  EXPECT_EQ(slot.systemProfile, "E:\\OS2\\OS2SYS.INI");
}

struct SlotCase {
  const char* name;
  BOOL reuseDefaultNames;
  ULONG maxWorkplaces;
  const char* image;
  const char* running;
  // Occupied slots: label and day written.
  std::map<std::string, USHORT> occupied;
  const char* chosen;
};

TEST_F(WorkplaceSlotsTest, CandidatesAreTakenInOrderAndTheRunningSlotNever) {
  const SlotCase cases[] = {
      {"restoring the running default image: default and image skipped, slot 0", 1, 36, "D", "D", {{"D", 1}}, "0"},
      {"running on slot 0, default image: the default slot, emptied", 1, 36, "D", "0", {{"D", 1}, {"0", 2}}, "D"},
      {"without reuse the image's own slot is taken, occupied or not", 0, 36, "D", "0", {{"D", 1}, {"0", 2}}, "D"},
      {"a free default slot comes before the image's own", 1, 36, "3", "0", {{"0", 2}}, "D"},
      {"default names in use: image slot first", 1, 36, "3", "D", {{"D", 2}, {"3", 1}}, "3"},
      {"occupied generated slots are passed over for a free one", 1, 36, "D", "D", {{"D", 1}, {"0", 3}, {"1", 4}},
       "2"},
      {"all occupied: the least recently written is reused", 1, 3, "D", "D",
       {{"D", 1}, {"0", 5}, {"1", 3}, {"2", 4}}, "1"},
      {"the running slot is never the oldest one reused", 1, 3, "D", "1", {{"D", 9}, {"0", 5}, {"1", 1}, {"2", 4}},
       "D"},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(prefix.DriveDir('C'));
    fs::create_directories(prefix.DriveDir('C'));
    settings = WorkplaceSettings{};
    settings.SetReuseDefaultNames(c.reuseDefaultNames);
    settings.SetMaxWorkplaces(c.maxWorkplaces);
    SetImage(Slot(c.image));
    SetRunning(Slot(c.running));
    for (const auto& [label, day] : c.occupied) ASSERT_NO_FATAL_FAILURE(Occupy(Slot(label), day));

    WorkplaceSlot chosen;
    ASSERT_EQ(Choose(chosen), 0u);
    const WorkplaceSlot expected = Slot(c.chosen);
    EXPECT_EQ(chosen.desktopDirectory, expected.desktopDirectory);
    EXPECT_EQ(chosen.userProfile, expected.userProfile);
    EXPECT_EQ(chosen.systemProfile, expected.systemProfile);
    EXPECT_FALSE(AnyMemberThere(chosen));
    for (const auto& [label, day] : c.occupied) {
      if (label != c.chosen) {
        EXPECT_TRUE(AnyMemberThere(Slot(label))) << label << " was emptied";
      }
    }
  }
}

// CONFIG.SYS may name another pair than the running one (a switch that
// kept it, a restore ended before it rewrote it): the next system start
// takes that pair, so its slot is passed over like the running one and
// never emptied.
TEST_F(WorkplaceSlotsTest, TheSlotConfigSysNamesIsNeverChosenNorEmptied) {
  const struct {
    const char* what;
    const char* configSys;
    const char* chosen;
  } cases[] = {
      {"both profiles named", "SET USER_INI=C:\\OS2\\OS2.INI\r\nSET SYSTEM_INI=C:\\OS2\\OS2SYS.INI\r\n", "1"},
      {"only the system profile named", "SET SYSTEM_INI=C:\\OS2\\OS2SYS.INI\r\n", "1"},
      {"naming the running slot, as it mostly does", "SET USER_INI=C:\\OS2\\OS20.INI\r\n", "D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(prefix.DriveDir('C'));
    fs::create_directories(prefix.DriveDir('C'));
    prefix.WriteHostFile("drives/C/CONFIG.SYS", c.configSys);
    settings = WorkplaceSettings{};
    SetImage(Slot("D"));
    SetRunning(Slot("0"));
    ASSERT_NO_FATAL_FAILURE(Occupy(Slot("D"), 1));
    ASSERT_NO_FATAL_FAILURE(Occupy(Slot("0"), 2));

    WorkplaceSlot chosen;
    ASSERT_EQ(Choose(chosen), 0u);
    EXPECT_EQ(chosen.userProfile, Slot(c.chosen).userProfile);
    EXPECT_EQ(AnyMemberThere(Slot("D")), std::string(c.chosen) != "D");
  }
}

TEST_F(WorkplaceSlotsTest, ASlotIsAsOldAsItsNewestMember) {
  settings.SetMaxWorkplaces(3);
  SetImage(Slot("D"));
  SetRunning(Slot("D"));
  Occupy(Slot("D"), 1);
  Occupy(Slot("0"), 1, /*userProfileDay=*/9);  // oldest desktop, but a new profile
  Occupy(Slot("1"), 5);
  Occupy(Slot("2"), 3);
  WorkplaceSlot chosen;
  ASSERT_EQ(Choose(chosen), 0u);
  EXPECT_EQ(chosen.desktopDirectory, "C:\\Desktop2");
}

TEST_F(WorkplaceSlotsTest, EmptyingAnOccupiedSlotReportsEachMemberAndClearsProtectedFiles) {
  SetImage(Slot("D"));
  SetRunning(Slot("0"));
  Occupy(Slot("D"), 1);
  FILESTATUS3 status{};
  ASSERT_EQ(DosQueryPathInfo("C:\\OS2\\OS2.INI", FIL_STANDARD, &status, sizeof status), 0u);
  status.attrFile = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;
  ASSERT_EQ(DosSetPathInfo("C:\\OS2\\OS2.INI", FIL_STANDARD, &status, sizeof status, 0), 0u);

  WorkplaceSlot chosen;
  ASSERT_EQ(Choose(chosen), 0u);
  EXPECT_FALSE(AnyMemberThere(Slot("D")));
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Deleting C:\\Desktop", "Deleting C:\\OS2\\OS2.INI",
                                                "Deleting C:\\OS2\\OS2SYS.INI"}));
}

TEST_F(WorkplaceSlotsTest, RunningCompareWithoutRegardToCaseAndNoCandidateLeftIsAnError) {
  settings.SetMaxWorkplaces(1);
  SetImage(Slot("D"));
  SetRunning({"c:\\desktop", "C:\\os2\\OS2.ini", "c:\\OS2\\os2sys.INI"});
  WorkplaceSlot chosen;
  ASSERT_EQ(Choose(chosen), 0u);
  EXPECT_EQ(chosen.desktopDirectory, "C:\\Desktop0");

  SetRunning({"C:\\DESKTOP0", "C:\\OS2\\OS20.INI", "C:\\OS2\\OS2SYS0.INI"});
  settings.SetReuseDefaultNames(0);
  SetImage(Slot("0"));
  EXPECT_EQ(Choose(chosen), ERROR_CANNOT_MAKE);
}

TEST_F(WorkplaceSlotsTest, WithCreateTheShellIsAskedForTheNewDesktopDirectory) {
  os2::test::MakeRunningProfiles(prefix);
  settings.SetOperationAnchor(3);
  SetImage(Slot("D"));
  SetRunning(Slot("D"));
  WorkplaceSlot chosen;
  ASSERT_EQ(Choose(chosen, TRUE), 0u);
  EXPECT_EQ(chosen.desktopDirectory, "C:\\Desktop0");
  EXPECT_FALSE(fs::exists(Host(prefix, "C:\\Desktop0")));  // made for the test only
  USHORT handle = 0;
  EXPECT_EQ(os2::wps::FindPathHandle("C:\\Desktop0", handle), 0u);
  EXPECT_TRUE(reported.Lines().empty());
}

TEST_F(WorkplaceSlotsTest, WithTheShellDownTheImageSlotIsTakenAndEmptiedButNotWhatRuns) {
  os2::test::MakeRunningProfiles(prefix);
  prefix.Configure([](os2::dos::SystemConfig& config) { config.shellRunning = false; });
  const WorkplaceSlot image{"C:\\Desktop5", "C:\\OS2\\OS25.INI", "C:\\OS2\\OS2SYS.INI"};
  settings.SetReuseDefaultNames(0);
  SetImage(image);
  SetRunning(Slot("D"));
  Occupy(image, 1);

  WorkplaceSlot chosen;
  ASSERT_EQ(Choose(chosen, TRUE), 0u);
  EXPECT_EQ(chosen.desktopDirectory, image.desktopDirectory);
  EXPECT_EQ(chosen.userProfile, image.userProfile);
  EXPECT_EQ(chosen.systemProfile, image.systemProfile);
  EXPECT_FALSE(fs::exists(Host(prefix, "C:\\Desktop5")));
  EXPECT_FALSE(fs::exists(Host(prefix, "C:\\OS2\\OS25.INI")));
  EXPECT_TRUE(fs::exists(Host(prefix, "C:\\OS2\\OS2SYS.INI")));
  EXPECT_FALSE(fs::exists(Host(prefix, "C:\\Desktop0")));
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Workplace Shell Not Available", "Deleting C:\\Desktop5",
                                                        "Deleting C:\\OS2\\OS25.INI"}));
}

// A shell that cannot record the new desktop's handle for lack of room is
// no missing shell: the choice fails with the drive's error, without
// falling back to the image's names, and leaves no handle behind.
TEST_F(WorkplaceSlotsTest, WithCreateADriveTooFullForTheShellsHandleFailsTheChoice) {
  os2::test::MakeRunningProfiles(prefix);
  settings.SetOperationAnchor(3);
  SetImage(Slot("D"));
  SetRunning(Slot("D"));
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['C'].capacity = 1; });

  WorkplaceSlot chosen;
  EXPECT_EQ(Choose(chosen, TRUE), ERROR_DISK_FULL);
  EXPECT_FALSE(fs::exists(Host(prefix, "C:\\Desktop0")));
  USHORT handle = 0;
  EXPECT_EQ(os2::wps::FindPathHandle("C:\\Desktop0", handle), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(reported.Lines().empty());
}

// --- CONFIG.SYS copies ---------------------------------------------------------------

TEST_F(WorkplaceSlotsTest, ConfigCopiesRotateThroughTheTenNames) {
  std::string name;
  ASSERT_EQ(ChooseConfigCopy(name), 0u);
  EXPECT_EQ(name, "C:\\CONFIG.WD0");

  for (int n : {0, 1, 3}) prefix.WriteHostFile("drives/C/CONFIG.WD" + std::to_string(n), "copy");
  ASSERT_EQ(ChooseConfigCopy(name), 0u);
  EXPECT_EQ(name, "C:\\CONFIG.WD2");

  const USHORT days[kConfigCopies] = {7, 4, 9, 2, 8, 2, 6, 5, 3, 9};
  for (ULONG n = 0; n < kConfigCopies; ++n) {
    const std::string path = "C:\\CONFIG.WD" + std::to_string(n);
    prefix.WriteHostFile("drives/C/CONFIG.WD" + std::to_string(n), "copy");
    ASSERT_NO_FATAL_FAILURE(SetWritten(path, days[n]));
  }
  ASSERT_EQ(ChooseConfigCopy(name), 0u);
  EXPECT_EQ(name, "C:\\CONFIG.WD3");  // the first of the two written longest ago

  ASSERT_NO_FATAL_FAILURE(SetWritten("C:\\CONFIG.WD5", 2, 11));
  ASSERT_EQ(ChooseConfigCopy(name), 0u);
  EXPECT_EQ(name, "C:\\CONFIG.WD5");  // same day, earlier hour
}

// --- Removing the previous workplace ------------------------------------------------

TEST_F(WorkplaceSlotsTest, RemovePreviousWorkplaceDeletesOnlyWhatDiffers) {
  Occupy(Slot("D"), 1);
  Occupy(Slot("0"), 2);
  SetRunning(Slot("D"));
  SetImage({"C:\\Desktop0", "C:\\OS2\\OS20.INI", "c:\\os2\\os2sys.ini"});  // keeps the old system profile

  EXPECT_EQ(RemovePreviousWorkplace(7), 0u);
  EXPECT_FALSE(fs::exists(Host(prefix, "C:\\Desktop")));
  EXPECT_FALSE(fs::exists(Host(prefix, "C:\\OS2\\OS2.INI")));
  EXPECT_TRUE(fs::exists(Host(prefix, "C:\\OS2\\OS2SYS.INI")));
  EXPECT_TRUE(AnyMemberThere(Slot("0")));
  EXPECT_EQ(settings.OperationAnchor(), 7u);
  EXPECT_EQ(settings.PreviousUserProfile().value_or(""), "");
  EXPECT_EQ(settings.PreviousSystemProfile(), "C:\\OS2\\OS2SYS.INI");
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Removing Workplace Image...", "Deleting C:\\OS2\\OS2.INI",
                                                "Deleting C:\\Desktop", "Workplace Image removed"}));
}

TEST_F(WorkplaceSlotsTest, RemovePreviousWorkplaceOntoTheSameNamesDeletesNothing) {
  Occupy(Slot("D"), 1);
  SetRunning(Slot("D"));
  SetImage(Slot("D"));
  EXPECT_EQ(RemovePreviousWorkplace(0), 0u);
  EXPECT_TRUE(fs::exists(Host(prefix, "C:\\Desktop\\Folder\\file")));
  EXPECT_TRUE(fs::exists(Host(prefix, "C:\\OS2\\OS2.INI")));
  EXPECT_TRUE(fs::exists(Host(prefix, "C:\\OS2\\OS2SYS.INI")));
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Removing Workplace Image...", "Workplace Image removed"}));
}

TEST_F(WorkplaceSlotsTest, RemovePreviousWorkplaceReportsAFailedDeletionWithItsPlace) {
  prefix.AddDrive('D');
  prefix.WriteHostFile("drives/D/OLD.INI", "profile");
  prefix.Configure([](os2::dos::SystemConfig& config) { config.drives['D'].writeProtected = true; });
  settings.SetPreviousUserProfile("D:\\OLD.INI");
  settings.SetUserProfile("C:\\OS2\\OS2.INI");
  EXPECT_EQ(RemovePreviousWorkplace(0), ERROR_WRITE_PROTECT);
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Removing Workplace Image...", "Deleting D:\\OLD.INI",
                                                "Error 19 occurred on line 4132", "Workplace Image removed"}));
}

}  // namespace
}  // namespace wddesk
