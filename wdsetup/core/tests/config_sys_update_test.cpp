// The installer's CONFIG.SYS lines, as text and as the file on the boot drive.
#include <gtest/gtest.h>

#include <string>

#include "config_sys_update.h"
#include "dos/os2err.h"
#include "engine/config_sys.h"
#include "testsupport/test_prefix.h"

namespace wdsetup {
namespace {

using os2::test::PrefixTest;

const InstallPaths kPaths = DerivePaths("C:\\KSY");
const std::string kCopyDlls = "RUN=\\OS2\\XCOPY.EXE C:\\KSY\\TEMP\\*.DLL C:\\KSY\\DLL";
const std::string kRestoreConfig = "RUN=\\OS2\\XCOPY.EXE C:\\CONFIG.KSY C:\\CONFIG.SYS";
const std::string kTail = "SET RESTARTOBJECTS=STARTUPFOLDERSONLY\r\nSET WDPINI=C:\\KSY\r\n";

struct RewriteCase {
  const char* name;
  std::string before;
  bool dllsWaiting;
  std::string after;
};

void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

class RewriteTest : public os2::test::PrefixTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewriteTest, GivesTheLines) {
  EXPECT_EQ(RewriteConfigSys(GetParam().before, kPaths, GetParam().dllsWaiting), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RewriteTest,
    ::testing::Values(
        RewriteCase{"DirectoriesGoInFront",
                    "LIBPATH=.;C:\\OS2\\DLL;\nSET PATH=C:\\OS2;\nSET HELP=C:\\OS2\\HELP;\n", false,
                    "LIBPATH=C:\\KSY\\DLL;.;C:\\OS2\\DLL;\r\nSET PATH=C:\\KSY\\BIN;C:\\OS2;\r\n"
                    "SET HELP=C:\\KSY\\HELP;C:\\OS2\\HELP;\r\n" + kTail},
        RewriteCase{"SecondInstallDoesNotDouble",
                    "LIBPATH=C:\\KSY\\DLL;.;C:\\OS2\\DLL;\r\nSET PATH=c:\\ksy\\bin;C:\\OS2;\r\n"
                    "  set HELP=C:\\KSY\\BIN;C:\\KSY\\HELP;C:\\OS2\\HELP;\r\n" + kTail,
                    false,
                    "LIBPATH=C:\\KSY\\DLL;.;C:\\OS2\\DLL;\r\nSET PATH=C:\\KSY\\BIN;C:\\OS2;\r\n"
                    "SET HELP=C:\\KSY\\HELP;C:\\OS2\\HELP;\r\n" + kTail},
        RewriteCase{"ValuesWithEqualsStay",
                    "SET LIBPATHSTRICT=T\r\nSET PATH=A=B\r\nHELP=X=Y\r\n", false,
                    "SET LIBPATHSTRICT=T\r\nSET PATH=A=B\r\nHELP=X=Y\r\n" + kTail},
        RewriteCase{"OtherPathsStay", "SET DPATH=C:\\OS2;\r\nSET BOOKSHELF=C:\\OS2\\BOOK;\r\nREM LIBPATH=x\r\n",
                    false, "SET DPATH=C:\\OS2;\r\nSET BOOKSHELF=C:\\OS2\\BOOK;\r\nREM LIBPATH=x\r\n" + kTail},
        RewriteCase{"ExistingLinesAreReplacedNotAppended",
                    "SET RESTARTOBJECTS=NO\r\nSET WDPINI=D:\\OLD\r\n", false, kTail},
        RewriteCase{"RestartLinesAppendedOnce",
                    "LIBPATH=C:\\KSY\\DLL;\r\n" + kCopyDlls + "\r\nrun=\\os2\\xcopy.exe c:\\config.ksy c:\\config.sys\r\n",
                    true, "LIBPATH=C:\\KSY\\DLL;\r\n" + kTail + kCopyDlls + "\r\n" + kRestoreConfig + "\r\n"},
        RewriteCase{"RestartLinesDroppedWhenNothingWaits", kCopyDlls + "\r\n" + kRestoreConfig + "\r\n", false,
                    kTail},
        RewriteCase{"EmptyFile", "", false, kTail}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefixTest, LibpathCheckLooksAtTheFirstLibpathLine) {
  EXPECT_TRUE(LibpathHolds("REM x\r\nlibpath=.;c:\\ksy\\dll;\r\n", "C:\\KSY\\DLL"));
  EXPECT_FALSE(LibpathHolds("LIBPATH=.;\r\nLIBPATH=C:\\KSY\\DLL;\r\n", "C:\\KSY\\DLL"));
  EXPECT_FALSE(LibpathHolds("SET PATH=C:\\KSY\\DLL\r\n", "C:\\KSY\\DLL"));
}

TEST_F(PrefixTest, LongLinesStayWhole) {
  const std::string longLine = "REM " + std::string(10000, 'x');
  const std::string longPath = "LIBPATH=" + std::string(10000, 'y') + ";";
  const std::string after = RewriteConfigSys(longLine + "\r\n" + longPath + "\r\n", kPaths, false);
  EXPECT_EQ(after, longLine + "\r\nLIBPATH=C:\\KSY\\DLL;" + std::string(10000, 'y') + ";\r\n" + kTail);
}

class ConfigSysFileTest : public os2::test::PrefixTest {
 protected:
  void TearDown() override { wddesk::SetConfigSysRenameStep({}); }
  std::string Read(const char* name) { return prefix.ReadHostFile(std::string("drives/C/") + name); }
  bool Exists(const char* name) { return std::filesystem::exists(prefix.DriveDir('C') / name); }
};

TEST_F(ConfigSysFileTest, WaitingDllsLeaveRestartLinesAndACopyWithout) {
  prefix.WriteHostFile("drives/C/CONFIG.SYS", "LIBPATH=.;\r\n");
  EXPECT_EQ(UpdateConfigSys(kPaths, true), 0u);
  const std::string expected = "LIBPATH=C:\\KSY\\DLL;.;\r\n" + kTail;
  EXPECT_EQ(Read("CONFIG.SYS"), expected + kCopyDlls + "\r\n" + kRestoreConfig + "\r\n");
  EXPECT_EQ(Read("CONFIG.KSY"), expected);
  EXPECT_FALSE(Exists("KSTEMP.SYS"));
}

TEST_F(ConfigSysFileTest, NoConfigSysChangesNothing) {
  EXPECT_EQ(UpdateConfigSys(kPaths, false), 1u);
  EXPECT_FALSE(Exists("CONFIG.SYS"));
  EXPECT_FALSE(Exists("CONFIG.KSY"));
}

TEST_F(ConfigSysFileTest, AFailedReplacementKeepsTheOldFile) {
  prefix.WriteHostFile("drives/C/CONFIG.SYS", "LIBPATH=.;\r\n");
  wddesk::SetConfigSysRenameStep([](std::string_view, std::string_view) -> APIRET { return ERROR_DISK_FULL; });
  EXPECT_EQ(UpdateConfigSys(kPaths, true), 1u);
  EXPECT_EQ(Read("CONFIG.SYS"), "LIBPATH=.;\r\n");
  EXPECT_FALSE(Exists("KSTEMP.SYS"));
}

}  // namespace
}  // namespace wdsetup
