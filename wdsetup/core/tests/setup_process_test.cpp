// WDSETUP as a user runs it, as processes on a system made by os2ctl init:
// unattended installs from a drive A, a reinstall while the class module is
// loaded elsewhere, the system start that finishes it, and the removal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "install_tables.h"
#include "testsupport/test_prefix.h"
#include "testsupport/test_processes.h"
#include "wps/object_table.h"
#include "wps/wpabstract.h"
#include "wps/winobject_api.h"

namespace wdsetup {
namespace {

namespace fs = std::filesystem;

std::string HostText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SetupProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Run({OS2CTL_PROGRAM, "init"}), 0) << output;
    source = prefix.dir() / "source";
  }

  // Runs the program; `output` holds what it wrote on stdout and stderr.
  int Run(std::vector<std::string> words) {
    words.insert(words.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
    const fs::path log = prefix.dir() / "run.out";
    const int rc = os2::test::WaitForProcess(os2::test::SpawnProcess(std::move(words), log));
    output = HostText(log);
    return rc;
  }

  fs::path C(const std::string& relative) const { return prefix.dir() / "drives" / "C" / relative; }
  std::string Log() const { return HostText(C("SETUP.LOG")); }

  // A source folder as drive A: every file of the tables, the test class
  // module standing in for WDOBJCLS.DLL.
  void MakeSource() {
    fs::create_directories(source);
    for (const char* name : {"WDDESK.EXE", "WDDESK.HLP", "WDDESK.ICO", "WPBACKUP.ICO", "WPRESET.ICO", "WPRESTOR.ICO",
                             "DESKTOP.ICO", "BLANKDSK.RC", "WDOBJCLS.HLP", "WDOBJED.EXE", "WDOBJED.ICO",
                             "WDOBJED.HLP", "WDDESK.INF", "WDDESK.FAQ", "WPSGUIDE.INF"})
      std::ofstream(source / name) << name;
    fs::copy_file(TEST_CLASS_MODULE, source / "WDOBJCLS.DLL");
    ASSERT_EQ(Run({OS2CTL_PROGRAM, "drive", "A", source.string()}), 0) << output;
  }

  int Install() { return Run({WDSETUP_PROGRAM, "/S=A:\\", "/T=C:\\KSY\\", "/NOPROMPT", "/L=C:\\SETUP.LOG"}); }

  os2::test::TestPrefix prefix;
  fs::path source;
  std::string output;
};

TEST_F(SetupProcessTest, AReinstallOverALoadedModuleFinishesAtTheNextSystemStart) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  ASSERT_EQ(Install(), 0) << output;
  EXPECT_EQ(output, "");
  ASSERT_TRUE(fs::exists(C("KSY/DLL/WDOBJCLS.DLL")));

  // Another process has the module loaded; the new one differs.
  const fs::path holderOut = prefix.dir() / "holder.out";
  const pid_t holder = os2::test::SpawnProcess({MODULE_HOLDER, "C:\\KSY\\DLL\\WDOBJCLS.DLL"}, holderOut);
  ASSERT_GT(holder, 0);
  for (int i = 0; i < 500 && HostText(holderOut).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(HostText(holderOut), "loaded\n");
  std::ofstream(source / "WDOBJCLS.DLL", std::ios::app) << "new build";

  const int rc = Install();
  ::kill(holder, SIGTERM);
  os2::test::WaitForProcess(holder);
  ASSERT_EQ(rc, 0) << output;
  const std::string log = Log();
  EXPECT_NE(log.find("(RC:32) Failed to copy A:\\WDOBJCLS.DLL to C:\\KSY\\DLL"), std::string::npos) << log;
  EXPECT_NE(log.find("Copying A:\\WDOBJCLS.DLL to C:\\KSY\\TEMP"), std::string::npos) << log;
  EXPECT_EQ(HostText(C("KSY/TEMP/WDOBJCLS.DLL")), HostText(source / "WDOBJCLS.DLL"));
  const std::string tail = log.substr(log.rfind("Updating CONFIG.SYS."));
  EXPECT_NE(tail.find("System Shutdown required to complete the installation!"), std::string::npos) << log;

  const std::string copyDlls = "RUN=\\OS2\\XCOPY.EXE C:\\KSY\\TEMP\\*.DLL C:\\KSY\\DLL\r\n";
  const std::string restoreConfig = "RUN=\\OS2\\XCOPY.EXE C:\\CONFIG.KSY C:\\CONFIG.SYS\r\n";
  const std::string config = HostText(C("CONFIG.SYS"));
  EXPECT_TRUE(config.ends_with(copyDlls + restoreConfig)) << config;
  const std::string kept = HostText(C("CONFIG.KSY"));
  EXPECT_EQ(kept + copyDlls + restoreConfig, config);
  EXPECT_FALSE(fs::exists(C("KSTEMP.SYS")));

  ASSERT_EQ(Run({OS2CTL_PROGRAM, "boot"}), 0) << output;
  EXPECT_EQ(HostText(C("KSY/DLL/WDOBJCLS.DLL")), HostText(source / "WDOBJCLS.DLL"));
  EXPECT_EQ(HostText(C("CONFIG.SYS")), kept);
}

TEST_F(SetupProcessTest, BadInputGivesTheMessagesAndKeepsConfigSys) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  const std::string config = HostText(C("CONFIG.SYS"));
  // A target on a drive that is not there.
  EXPECT_EQ(Run({WDSETUP_PROGRAM, "/S=A:\\", "/T=Q:\\KSY", "/NOPROMPT", "/L=C:\\SETUP.LOG"}), 1);
  EXPECT_NE(output.find("Q:\\KSY"), std::string::npos) << output;
  EXPECT_NE(Log().find("Failed to create target directories."), std::string::npos);
  EXPECT_NE(Log().find("Installation aborted."), std::string::npos);
  EXPECT_EQ(HostText(C("CONFIG.SYS")), config);
  // A response file that cannot be opened leaves every option on.
  EXPECT_EQ(Run({WDSETUP_PROGRAM, "/S=A:\\", "/T=C:\\KSY", "/RSP=C:\\NONE.RSP"}), 0) << output;
  EXPECT_TRUE(fs::exists(C("KSY/BIN/WDOBJED.EXE")));
  // A run with windows and no display to show them on: said on stderr.
  EXPECT_EQ(Run({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", WDSETUP_PROGRAM,
                 "/S=A:\\"}),
            1);
  EXPECT_NE(output.find("/NOPROMPT"), std::string::npos) << output;
  // No source, and the program lies outside every drive.
  EXPECT_EQ(Run({WDSETUP_PROGRAM, "/T=C:\\KSY", "/NOPROMPT"}), 1);
  EXPECT_NE(output.find("map it as a drive"), std::string::npos) << output;
}

TEST_F(SetupProcessTest, InstallsFromTheBuildsDistributionFolder) {
  ASSERT_EQ(Run({OS2CTL_PROGRAM, "drive", "A", WDSETUP_DIST}), 0) << output;
  ASSERT_EQ(Install(), 0) << output;
  ASSERT_EQ(Run({OS2CTL_PROGRAM, "boot"}), 0) << output;
  ASSERT_EQ(Run({OS2CTL_PROGRAM, "objects", "<WDU_MAIN>"}), 0) << output;
  for (const char* id : {"<WDU_WENDARO>", "<WDU_WDBLANKDESK>", "<WDU_OBJECTEDITOR>", "<WDU_WDREFERENCE>",
                         "<WDU_WDCUSTWPS>", "<WDU_WDFAQ>"})
    EXPECT_NE(output.find(id), std::string::npos) << id << "\n" << output;
  // Every file of the tables came across whole.
  EXPECT_EQ(Log().find("Failed to copy"), std::string::npos) << Log();
  for (const Component* component : {&kWorkplaceManager, &kObjectManager, &kObjectEditor, &kOnlineReference})
    for (const FileEntry& file : component->files) {
      const fs::path installed = C(std::string("KSY/") + file.subdirectory + "/" + file.name);
      ASSERT_TRUE(fs::exists(installed)) << file.name;
      EXPECT_EQ(HostText(installed), HostText(fs::path(WDSETUP_DIST) / file.name)) << file.name;
    }
  // The blank desktop's resource file builds a profile with a desktop.
  ASSERT_EQ(Run({MAKEINI_PROGRAM, "C:\\BLANK.INI", "C:\\KSY\\BIN\\BLANKDSK.RC"}), 0) << output;
  ASSERT_EQ(Run({OS2CTL_PROGRAM, "ini", "get", "C:\\BLANK.INI", "PM_InstallObject", "Desktop;WPDesktop;?:\\"}), 0)
      << output;
  EXPECT_EQ(output, std::string("OBJECTID=<WP_DESKTOP>") + '\0');

  // The installed WDDESK, started as its program object says, backs up
  // into the suite's archive directory.
  prefix.Configure([](os2::dos::SystemConfig&) {});  // what os2ctl made
  auto* program = dynamic_cast<WPProgram*>(os2::wps::WakeObject(WinQueryObject("<WDU_WENDARO>")));
  ASSERT_NE(program, nullptr);
  ULONG size = 0;
  ASSERT_TRUE(program->wpQueryProgDetails(nullptr, &size));
  std::vector<std::max_align_t> record(size / sizeof(std::max_align_t) + 1);
  auto* details = reinterpret_cast<PPROGDETAILS>(record.data());
  ASSERT_TRUE(program->wpQueryProgDetails(details, &size));
  ASSERT_STREQ(details->pszExecutable, "C:\\KSY\\BIN\\WDDESK.EXE");
  const std::string arguments = std::string("WDDESK.EXE") + '\0' + "/BACKUP /NOPROMPT" + '\0' + '\0';
  char failure[260] = {};
  RESULTCODES result;
  ASSERT_EQ(DosExecPgm(failure, sizeof failure, EXEC_SYNC, arguments.data(), nullptr, &result,
                       details->pszExecutable),
            NO_ERROR)
      << failure;
  EXPECT_EQ(result.codeResult, 0u);
  EXPECT_TRUE(fs::exists(C("KSY/ARCHIVE/R0000000.CTL")));

  ASSERT_EQ(Run({OS2CTL_PROGRAM, "objects", "<WDU_MAIN>"}), 0) << output;
  EXPECT_NE(output.find("<WDU_OBJECTMANAGER>"), std::string::npos) << output;
  ASSERT_EQ(Run({OS2CTL_PROGRAM, "class", "list"}), 0) << output;
  EXPECT_NE(output.find("KSObjMan"), std::string::npos) << output;
  ASSERT_EQ(Run({WDSETUP_PROGRAM, "/REMOVE", "/NOPROMPT", "/L=C:\\SETUP.LOG"}), 0) << output;
  EXPECT_NE(Log().find("Deregistering The KSObjMan class."), std::string::npos) << Log();
}

}  // namespace
}  // namespace wdsetup
