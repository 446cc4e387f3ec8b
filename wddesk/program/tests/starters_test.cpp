// The starters' preparation in-process, with a scripted Interaction that
// plays the main window and its dialogs.
#include "starters.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "engine/archive_set_format.h"
#include "engine/progress.h"
#include "interaction.h"
#include "run_state.h"
#include "settings/settings_profile.h"
#include "settings/workplace_settings.h"
#include "test_running_profiles.h"

namespace wddesk {
namespace {

// Selects one on-line workplace, keeps what the reset dialog was shown and
// cancels it, so nothing runs.
class SelectingInteraction final : public Interaction {
 public:
  explicit SelectingInteraction(std::string selected) : selected_(std::move(selected)) {}

  ULONG MessageBox(std::optional<std::string_view>, std::string_view, ULONG) override { return MBID_NO; }
  void Alarm(LONG) override {}
  ProgressQueue* OpenProgressWindow() override { return nullptr; }
  void RunProgressWindow(ProgressQueue&) override {}
  void DestroyProgressWindow() override {}
  // The state is copied here because the test looks at it only after StartSwitch has returned.
  // FALSE stands for Cancel, which ends the start before any worker runs.
  BOOL RunResetDialog(RunState& state) override {
    shownWorkplaceName = state.workplaceName;
    shownUserProfile = state.pendingUserProfile;
    return FALSE;
  }
  BOOL RunCreateDialog(RunState&) override { return FALSE; }
  std::optional<std::string> AskWorkplaceName(std::string_view) override { return std::nullopt; }
  void ShowProductInformation(std::string_view) override {}
  std::optional<ArchiveListEntry> SelectedArchiveEntry() override { return std::nullopt; }
  std::optional<std::string> SelectedOnlineWorkplace() override { return selected_; }
  void RefreshOnlineList() override {}
  BOOL RunMainWindow(HAB) override { return FALSE; }

  std::string shownWorkplaceName;
  std::optional<std::string> shownUserProfile;

 private:
  std::string selected_;
};

// Run state and workplace settings are process-wide objects, so values left by one test would
// reach the next. They are reset on both sides of each test, and the settings profile is open only
// in between.
class StartersTest : public os2::test::RunningProfilesTest {
 protected:
  void SetUp() override {
    RunningProfilesTest::SetUp();
    TheRunState() = RunState{};
    TheWorkplaceSettings() = WorkplaceSettings{};
    // Opened after the reset, so that nothing from an earlier test is in the settings when the
    // profile is attached. Without an open profile the entries the tests write would have nowhere
    // to go.
    OpenSettingsProfile(0);
    ASSERT_TRUE(SettingsProfileIsOpen());
  }
  void TearDown() override {
    CloseSettingsProfile();
    TheRunState() = RunState{};
    TheWorkplaceSettings() = WorkplaceSettings{};
  }
};

// The lengths surround the limit of the dialog's name field: one character, one below the limit,
// exactly the limit, and ten above it.
TEST_F(StartersTest, SwitchFromTheMainWindowReadsTheSelectedWorkplaceWhateverTheLengthOfItsName) {
  // Names the dialogs hold in full, and longer ones that discovery or an
  // unattended restore take from a desktop directory.
  for (const size_t length : {size_t{1}, size_t{kWorkplaceNameSize - 1}, size_t{kWorkplaceNameSize},
                              size_t{kWorkplaceNameSize + 10}}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'W');
    // The length is part of the path, so each pass expects a different profile and a value left
    // over from the pass before cannot satisfy the checks.
    const std::string user = "C:\\OS2\\U" + std::to_string(length) + ".INI";
    ASSERT_TRUE(WriteOnlineWorkplace(name, {user, "C:\\OS2\\S.INI", "C:\\Desk"}));
    SelectingInteraction ui(name);
    EXPECT_EQ(StartSwitch(0, ui, Owner::MainWindow), StartResult::Ended);
    EXPECT_EQ(ui.shownUserProfile, user);
    // The dialog shows at most kWorkplaceNameSize characters, and substr returns shorter names
    // whole. The profile checks around this line prove that the lookup itself used the full name,
    // not the shortened one.
    EXPECT_EQ(ui.shownWorkplaceName, name.substr(0, kWorkplaceNameSize));
    EXPECT_EQ(TheWorkplaceSettings().UserProfile(), user);
  }
}

// Answers Yes to every question and notes whether the name dialog came.
class ConsentingInteraction final : public Interaction {
 public:
  ULONG MessageBox(std::optional<std::string_view>, std::string_view, ULONG) override { return MBID_YES; }
  void Alarm(LONG) override {}
  // RunOperation passes this queue to the worker as its progress window. RunProgressWindow may
  // return at once, because RunOperation joins the worker afterwards and so still waits for the
  // restore to end.
  ProgressQueue* OpenProgressWindow() override { return &window_; }
  void RunProgressWindow(ProgressQueue&) override {}
  void DestroyProgressWindow() override {}
  BOOL RunResetDialog(RunState&) override { return TRUE; }
  BOOL RunCreateDialog(RunState&) override { return TRUE; }
  // Accepts the offered name unchanged, like a user who just presses OK. The flag is the evidence
  // that the question was asked at all.
  std::optional<std::string> AskWorkplaceName(std::string_view name) override {
    askedForName = true;
    return std::string(name);
  }
  void ShowProductInformation(std::string_view) override {}
  std::optional<ArchiveListEntry> SelectedArchiveEntry() override { return std::nullopt; }
  std::optional<std::string> SelectedOnlineWorkplace() override { return std::nullopt; }
  void RefreshOnlineList() override {}
  BOOL RunMainWindow(HAB) override { return FALSE; }

  bool askedForName = false;

 private:
  // Must live as long as the worker can post to it, which the join in RunOperation ensures before
  // the object goes out of scope.
  ProgressQueue window_;
};

TEST_F(StartersTest, ARestoreThatStoppedOffersNoNameForTheOnlineList) {
  // A set of a workplace on a drive this machine does not have.
  ASSERT_EQ(DosCreateDir("C:\\ARCHIVE"), 0u);
  WriteArchiveLocation("C:\\ARCHIVE");
  // Builds the smallest control file the test needs with the engine's own line functions: the
  // header lines, then one directory record. All of its paths lie on E:, so the restore meets the
  // absent drive instead of a malformed set.
  const std::string control = DesktopHeaderLine("E:\\Desktop") + UserProfileHeaderLine("E:\\OS2\\OS2.INI") +
                              SystemProfileHeaderLine("E:\\OS2\\OS2SYS.INI") + ConfigSysHeaderLine('E') +
                              DirRecord(0x10, 0, "E:\\Desktop");
  HFILE file = 0;
  ULONG action = 0, written = 0;
  ASSERT_EQ(DosOpen("C:\\ARCHIVE\\R0000000.CTL", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                    OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE),
            0u);
  DosWrite(file, control.data(), static_cast<ULONG>(control.size()), &written);
  DosClose(file);

  ConsentingInteraction ui;
  // Ended says only that the run is over, not that it succeeded. The failure count below tells the
  // two apart and shows that the dialog was left out because of a failure.
  EXPECT_EQ(StartRestore(0, ui, Owner::Desktop), StartResult::Ended);
  EXPECT_GT(CurrentOperationTally().failures, 0u);
  EXPECT_FALSE(ui.askedForName);
  EXPECT_FALSE(QueryOnlineWorkplace("Desktop"));
}

}  // namespace
}  // namespace wddesk
