// WDSETUP's switches, run modes and response file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "dos/os2err.h"
#include "install_paths.h"
#include "response_file.h"
#include "testsupport/test_prefix.h"

namespace wdsetup {
namespace {

using os2::test::PrefixTest;

CommandLine Parse(std::vector<std::string_view> words) { return ParseCommandLine(words); }

struct ModeCase {
  std::vector<std::string_view> words;
  RunMode mode;
  bool logo;
};

TEST(CommandLineTest, ModesAndLogo) {
  const ModeCase cases[] = {
      {{"/S=A:\\", "/T=D:\\KSY\\", "/NOPROMPT"}, RunMode::UnattendedInstall, false},
      {{"/S=A:\\", "/T=D:\\KSY", "/RSP=A:\\NOEDIT.RSP"}, RunMode::UnattendedInstall, false},
      {{"/s=a:\\", "/t=d:\\ksy"}, RunMode::Install, true},
      {{"/S=A:\\", "/T=D:\\KSY", "/NOLOGO"}, RunMode::Install, false},
      {{"/REMOVE"}, RunMode::Removal, true},
      {{"/REMOVE", "/NOPROMPT"}, RunMode::UnattendedRemoval, false},
      {{"/S=A:\\"}, RunMode::OptionsDialog, true},
      {{"/S", "/T", "/NOPROMPT"}, RunMode::OptionsDialog, true},  // no "=": ignored
      {{}, RunMode::OptionsDialog, true},
  };
  for (const ModeCase& c : cases) {
    const CommandLine line = Parse(c.words);
    std::string words;
    for (auto w : c.words) words += std::string(w) + " ";
    EXPECT_EQ(ChooseMode(line), c.mode) << words;
    EXPECT_EQ(ShowsLogo(line), c.logo) << words;
  }
}

TEST(CommandLineTest, ValuesAreUpperCaseAndCut) {
  const std::string longPath = "/T=c:\\" + std::string(400, 'a');
  const CommandLine line = Parse({"/s=a:\\src", longPath, "x/L=c:\\log\\setup.log", "/RSP=a:\\x.rsp"});
  EXPECT_EQ(line.source, "A:\\SRC");
  ASSERT_TRUE(line.target);
  EXPECT_EQ(line.target->size(), 259u);
  EXPECT_EQ(line.target->substr(0, 4), "C:\\A");
  EXPECT_EQ(line.logFile, "C:\\LOG\\SETUP.LOG");
  EXPECT_EQ(line.responseFile, "A:\\X.RSP");
  EXPECT_TRUE(line.noPrompt);
  EXPECT_TRUE(line.noLogo);
  EXPECT_EQ(TargetDirectory("d:\\ksy\\"), "D:\\KSY");
  EXPECT_EQ(TargetDirectory("D:\\KSY\\\\"), "D:\\KSY\\");  // one backslash only
}

struct ResponseCase {
  const char* text;
  bool InstallOptions::*option;
  bool expected;
};

TEST(ResponseFileTest, KeysAndValues) {
  const ResponseCase cases[] = {
      {"installfiles 1", &InstallOptions::copyFiles, true},
      {"InstallFiles=Y", &InstallOptions::copyFiles, false},
      {"InstallFiles = \"yes\"", &InstallOptions::copyFiles, true},
      {"BuildObjects,\tNO", &InstallOptions::buildObjects, false},
      {"ObjectEditor = NO", &InstallOptions::objectEditor, false},
      {"  ObjectManager=0", &InstallOptions::objectManager, false},
      {"OnlineReference=Yesterday", &InstallOptions::onlineReference, true},
      {"Wendaro=", &InstallOptions::workplaceManager, false},
      {"REM ObjectEditor=NO", &InstallOptions::objectEditor, true},
      {"UpdateConfigSys=NO\nLogFile=X", &InstallOptions::copyFiles, true},
      {"\x01\xff garbage\r\n\r\n", &InstallOptions::copyFiles, true},
  };
  for (const ResponseCase& c : cases) {
    InstallOptions options;
    ApplyResponseText(c.text, options);
    EXPECT_EQ(options.*c.option, c.expected) << c.text;
  }
}

TEST_F(PrefixTest, ResponseFileLaterLinesWinAndAnUnreadableFileChangesNothing) {
  prefix.WriteHostFile("drives/C/SETUP.RSP", "ObjectEditor=NO\r\nObjectEditor=1\r\nBuildObjects=NO");
  InstallOptions options;
  EXPECT_EQ(ReadResponseFile("C:\\SETUP.RSP", options), 0u);
  EXPECT_TRUE(options.objectEditor);
  EXPECT_FALSE(options.buildObjects);
  InstallOptions untouched;
  EXPECT_EQ(ReadResponseFile("C:\\MISSING.RSP", untouched), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(untouched.buildObjects);
}

}  // namespace
}  // namespace wdsetup
