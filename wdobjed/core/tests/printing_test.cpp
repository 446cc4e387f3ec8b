// Printing through the temporary file and saving the Action Log's lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "printing.h"
#include "test_prefix.h"

namespace wdobjed {
namespace {

namespace fs = std::filesystem;

class PrintingTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override { ASSERT_EQ(DosSetCurrentDir("C:\\"), 0u); }

  std::string TemporaryName(int secondsFromNow) const {
    DATETIME now{};
    DosGetDateTime(&now);
    const int at = (now.minutes * 60 + now.seconds + secondsFromNow) % 3600;
    char name[16];
    std::snprintf(name, sizeof name, "TMP%02d%02d.OMF", at / 60, at % 60);
    return name;
  }
};

TEST_F(PrintingTest, AnExistingTemporaryNameIsNeitherPrintedNorDeleted) {
  std::vector<std::string> kept;
  for (int second = -1; second < 10; ++second) {
    kept.push_back(TemporaryName(second));
    prefix.WriteHostFile("drives/C/" + kept.back(), "the user's own");
  }
  ASSERT_EQ(PrintText(std::string("line one\n\rline two\n\r\0", 21)), 0u);
  EXPECT_EQ(prefix.ReadHostFile("printer/LPT1.PRN"), std::string("line one\n\rline two\n\r\0", 21));
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(prefix.DriveDir('C'))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("TMP", 0) != 0 || name.find(':') != std::string::npos) continue;
    ++files;
    EXPECT_EQ(prefix.ReadHostFile("drives/C/" + name), "the user's own") << name;
  }
  EXPECT_EQ(files, kept.size());
}

TEST_F(PrintingTest, ActionLogItems) {
  const std::vector<std::string> items = {"Processing Object File C:\\A.OMF", "", "Created object 'A',"};
  EXPECT_EQ(ActionLogPrintText(items), "Processing Object File C:\\A.OMF\n\rCreated object 'A',\n\r");

  prefix.WriteHostFile("drives/C/SAVED.LOG", "earlier\r");
  ASSERT_EQ(AppendActionLogItems("C:\\SAVED.LOG", items), 0u);
  ASSERT_EQ(AppendActionLogItems("C:\\NEW.LOG", items), 0u);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/SAVED.LOG"),
            "earlier\rProcessing Object File C:\\A.OMF\rCreated object 'A',\r");
  EXPECT_EQ(prefix.ReadHostFile("drives/C/NEW.LOG"), "Processing Object File C:\\A.OMF\rCreated object 'A',\r");
  EXPECT_NE(AppendActionLogItems("C:\\NO\\SUCH\\DIR.LOG", items), 0u);
}

}  // namespace
}  // namespace wdobjed
