// Directories of an installation and the tokens of its setup strings.
#include <gtest/gtest.h>

#include "install_paths.h"

namespace wdsetup {
namespace {

TEST(InstallPathsTest, TokensInAnyCaseAreReplaced) {
  const InstallPaths paths = DerivePaths("D:\\KSY");
  EXPECT_EQ(SubstituteTokens("EXENAME=%bin\\WDDESK.EXE;STARTUPDIR=%Help;X=%dll;", paths),
            "EXENAME=D:\\KSY\\BIN\\WDDESK.EXE;STARTUPDIR=D:\\KSY\\HELP;X=D:\\KSY\\DLL;");
  EXPECT_EQ(SubstituteTokens("ICONPATH=%ICON;SAVEPATH=%OMF;S=%SAMPLE;%OMF", paths),
            "ICONPATH=D:\\KSY\\DATA;SAVEPATH=D:\\KSY\\DATA;S=D:\\KSY\\DATA;D:\\KSY\\DATA");
}

TEST(InstallPathsTest, ResultIsCutAt509) {
  const InstallPaths paths = DerivePaths("C:\\" + std::string(250, 'K'));
  const std::string result = SubstituteTokens("A=%BIN;B=%HELP;C=%DLL;", paths);
  EXPECT_EQ(result.size(), kSetupLimit);
  EXPECT_EQ(result.substr(0, 6), "A=C:\\K");
}

TEST(InstallPathsTest, ADirectoryHoldingATokenIsNotExpandedAgain) {
  const InstallPaths paths = DerivePaths("C:\\%BIN%HELP");
  EXPECT_EQ(SubstituteTokens("X=%BIN;", paths), "X=C:\\%BIN%HELP\\BIN;");
}

}  // namespace
}  // namespace wdsetup
