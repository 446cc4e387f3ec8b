// WDOBJED's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace wdobjed {
namespace {

// A value joined to its switch comes back in upper case ("C:\Obj\Suite.omf" as
// "C:\OBJ\SUITE.OMF"), while a file given as an argument of its own keeps its case. The separator
// may be ':', '=' or missing, so "/LOGFILE" names the log "FILE", and a bare /LOG falls back to
// WDOBJED.LOG. Of several files the last one stands.
TEST(CommandLine, SwitchesAndTheirValues) {
  struct Case {
    std::vector<std::string_view> arguments;
    bool noLogo, run;
    const char* file;
    const char* home;
    const char* logFile;  // null: no /LOG
  } cases[] = {
      {{"/RUN:C:\\Obj\\Suite.omf", "/HOME:D:\\Work", "/LOG"}, false, true, "C:\\OBJ\\SUITE.OMF", "D:\\WORK",
       "WDOBJED.LOG"},
      {{"/RUN", "C:\\Obj\\Suite.omf"}, false, true, "C:\\Obj\\Suite.omf", "", nullptr},
      {{"/nologo", "file.omf"}, true, false, "file.omf", "", nullptr},
      {{"/run=a.omf", "/home=x", "/log=run.log"}, false, true, "A.OMF", "X", "RUN.LOG"},
      {{"/HOME", "/LOG:"}, false, false, "", "", "WDOBJED.LOG"},
      {{"/HOMEC:\\W", "/LOGFILE"}, false, false, "", "C:\\W", "FILE"},
      {{"x/RUN:y", "-/nologo-"}, true, true, "Y", "", nullptr},  // a switch anywhere in an argument
      {{"first.omf", "second.omf", "/unknown"}, false, false, "second.omf", "", nullptr},
      {{"/RUN", "/RUN:ONE.OMF", "two.omf"}, false, true, "two.omf", "", nullptr},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    const std::string what = std::string(c.arguments.front());
    EXPECT_EQ(line.noLogo, c.noLogo) << what;
    EXPECT_EQ(line.run, c.run) << what;
    EXPECT_EQ(line.file, c.file) << what;
    EXPECT_EQ(line.homeLocation, c.home) << what;
    EXPECT_EQ(line.log, c.logFile != nullptr) << what;
    // logFile is compared only where a log is expected; a null pointer must not reach the string
    // comparison.
    if (c.logFile) {
      EXPECT_EQ(line.logFile, c.logFile) << what;
    }
  }
}

// The limit counts the value without "/HOME:", so 259 of the 400 letters remain in both, in upper
// case only for the joined one.
TEST(CommandLine, ValuesAreCutAt259Characters) {
  const std::string longName(400, 'a');
  const std::string home = "/HOME:" + longName, plain = longName;
  const CommandLine line = ParseCommandLine({home, plain});
  EXPECT_EQ(line.homeLocation, std::string(259, 'A'));
  EXPECT_EQ(line.file, std::string(259, 'a'));
}

}  // namespace
}  // namespace wdobjed
