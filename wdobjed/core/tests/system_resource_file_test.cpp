// The system's own resource script through the editor: imported, exported
// as a resource file and as a desktop resource file, each built into a
// profile by MAKEINI and made the running one.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "dos/provision.h"
#include "prf/prf.h"
#include "program_run.h"
#include "resource_file.h"
#include "test_prefix.h"
#include "test_records.h"

namespace wdobjed::test {
namespace {

namespace fs = std::filesystem;

class SystemResourceFileTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override { ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u); }

  static std::string Objects() {
    const ProcessResult listed = RunProcess(OS2CTL_PROGRAM, {"objects"});
    return std::regex_replace(listed.output, std::regex(" 0x[0-9A-F]+\n"), "\n");
  }

  // MAKEINI builds the pair, which becomes the running one on a drive
  // whose old desktop directory is gone.
  void MakeRunning(const std::string& userScript) {
    for (auto [profile, script] : {std::pair{"C:\\OS2\\NEW.INI", userScript.c_str()},
                                   std::pair{"C:\\OS2\\NEWSYS.INI", "C:\\OS2\\INISYS.RC"}}) {
      const ProcessResult built = RunProcess(MAKEINI_PROGRAM, {profile, script});
      EXPECT_EQ(built.exitCode, 0) << script << ": " << built.output;
      EXPECT_EQ(built.output, "") << script;
    }
    fs::remove_all(prefix.DriveDir('C') / "Desktop");
    std::string user = "C:\\OS2\\NEW.INI", system = "C:\\OS2\\NEWSYS.INI";
    PRFPROFILE pair{static_cast<ULONG>(user.size() + 1), user.data(), static_cast<ULONG>(system.size() + 1),
                    system.data()};
    ASSERT_TRUE(PrfReset(0, &pair));
  }
};

TEST_F(SystemResourceFileTest, ImportedAndExportedItGivesTheSameDesktop) {
  const std::string initial = Objects();
  RecordList list;
  ASSERT_EQ(ReadResourceFile(SystemResourceFilePath(), RunSession{}, list), 0u);
  ASSERT_EQ(list.records.size(), 11u);
  EXPECT_EQ(list.records[0].record, Record('R', "WPDesktop", "Desktop", "?:\\", "", "<WP_DESKTOP>"));
  EXPECT_EQ(list.records[2].record.className, "WPDrives");
  EXPECT_EQ(list.records[2].record.styles[2], Style::Yes);

  list.changed = true;
  ASSERT_EQ(WriteResourceFile("C:\\OS2\\EXPORT.RC", list), 0u);
  EXPECT_FALSE(list.changed);
  RecordList again;
  ASSERT_EQ(ReadResourceFile("C:\\OS2\\EXPORT.RC", RunSession{}, again), 0u);
  EXPECT_EQ(again.Records(), list.Records());

  MakeRunning("C:\\OS2\\EXPORT.RC");
  EXPECT_EQ(Objects(), initial);
}

TEST_F(SystemResourceFileTest, ADesktopResourceFileGivesADesktopOfTheRecordsOnly) {
  RecordList list = ListOf({Record('R', "WPDesktop", "My Desk"),
                            Record('U', "WPFolder", "Mine", "<WP_DESKTOP>", "ICONVIEW=FLOWED;\n", "<MINE>"),
                            Record('R', "WPProgram", "Tool", "<MINE>", "EXENAME=C:\\TOOL.EXE;\n", "<TOOL>"),
                            Record('E', "", "", "<MINE>", "ALWAYSSORT=YES;\n")});
  ASSERT_EQ(WriteDesktopResourceFile("C:\\OS2\\NEWDESK.RC", list), 0u);
  MakeRunning("C:\\OS2\\NEWDESK.RC");
  EXPECT_EQ(Objects(), "WPDesktop \"My Desk\" <WP_DESKTOP>\n  WPFolder \"Mine\" <MINE>\n"
                       "    WPProgram \"Tool\" <TOOL>\n");
  EXPECT_TRUE(fs::is_directory(prefix.DriveDir('C') / "My Desk" / "Mine"));
  // The template's other settings came along.
  char beep[8] = {};
  PrfQueryProfileString(HINI_USERPROFILE, "PM_ControlPanel", "Beep", "", beep, sizeof beep);
  EXPECT_STREQ(beep, "1");
}

}  // namespace
}  // namespace wdobjed::test
