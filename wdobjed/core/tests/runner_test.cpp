// The editor's run of its list against the shell of a booted test system,
// with the Home Location dialog and the Action Log window played by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/provision.h"
#include "log_texts.h"
#include "runner.h"
#include "test_prefix.h"
#include "test_records.h"
#include "wps/winobject_api.h"

namespace wdobjed {
namespace {

using test::ListOf;
using test::Record;

class ScriptedWindows : public RunWindows, public ActionLogView {
 public:
  std::vector<HomeAnswer> answers;  // one per question, in order
  std::string typedHome;            // what "OK" leaves in the entry field
  std::vector<std::string> items;   // the Action Log's list
  std::vector<std::string> events;  // questions and button changes, in order

  HomeAnswer AskHomeLocation(std::string& home) override {
    events.push_back("ask:" + home);
    const HomeAnswer answer = answers.empty() ? HomeAnswer::Cancel : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    if (answer == HomeAnswer::Ok) home = typedHome;
    return answer;
  }
  ActionLogView& ShowActionLog() override { return *this; }
  void AppendItem(std::string_view text) override { items.emplace_back(text); }
  void EnableCommands(bool enabled) override {
    events.push_back(std::string(enabled ? "on after " : "off after ") + std::to_string(items.size()));
  }
};

class RecordListRunTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override { ASSERT_EQ(os2::dos::ProvisionSystem(prefix.dir()), 0u); }
  std::filesystem::path Desktop() const { return prefix.DriveDir('C') / "Desktop"; }

  RunSession session;
  ScriptedWindows windows;
};

TEST_F(RecordListRunTest, HomeRecordsAreSkippedAfterIgnoreAndNothingRunsAfterCancel) {
  const RecordList list = ListOf({Record('U', "WPFolder", "At home", "<HOME>"),
                                  Record('U', "WPFolder", "Elsewhere", "<WP_DESKTOP>")});
  ASSERT_TRUE(list.usesHome == false);  // only the reader sets it
  RecordList homeList = list;
  homeList.usesHome = true;

  windows.answers = {RunWindows::HomeAnswer::Cancel};
  EXPECT_FALSE(RunRecordList(session, homeList, "C:\\HOME.OMF", windows));
  EXPECT_TRUE(windows.items.empty());
  EXPECT_FALSE(std::filesystem::exists(Desktop() / "Elsewhere"));

  windows.answers = {RunWindows::HomeAnswer::Ignore};
  EXPECT_TRUE(RunRecordList(session, homeList, "C:\\HOME.OMF", windows));
  EXPECT_EQ(windows.items, (std::vector<std::string>{"Processing Object File C:\\HOME.OMF",
                                                     "Object skipped because 'HOME' location not specified",
                                                     "Created object 'Elsewhere',",
                                                     "Object Make File processing is complete"}));
  EXPECT_TRUE(session.skipHome);

  // OK with a home location: the record goes there, and the lines of this
  // run follow those of the last one.
  std::filesystem::create_directories(prefix.DriveDir('C') / "WORK");
  windows.answers = {RunWindows::HomeAnswer::Ok};
  windows.typedHome = "C:\\WORK";
  EXPECT_TRUE(RunRecordList(session, homeList, "C:\\HOME.OMF", windows));
  EXPECT_TRUE(std::filesystem::is_directory(prefix.DriveDir('C') / "WORK" / "At home"));
  EXPECT_FALSE(session.skipHome);
  EXPECT_EQ(session.homeLocation, "C:\\WORK");
  ASSERT_EQ(windows.items.size(), 8u);
  EXPECT_EQ(windows.items[5], "Created object 'At home',");
  EXPECT_EQ(windows.events, (std::vector<std::string>{"ask:", "ask:", "off after 0", "on after 4", "ask:",
                                                      "off after 4", "on after 8"}));
}

TEST_F(RecordListRunTest, EachActionAndItsLine) {
  session.logFile = "C:\\LIST.LOG";
  ObjectRecord kept = Record('u', "WPProgram", "Kept", "<WP_DESKTOP>", "EXENAME=K.EXE;\n", "<KEPT>");
  kept.styles[2] = Style::Yes;
  const std::string longSetup = "PARAMETERS=" + std::string(1500, 'p') + ";\n";
  const RecordList list = ListOf({
      kept,
      Record('D', "", "", "<KEPT>"),
      Record('E', "", "", "<KEPT>", longSetup),
      Record('D', "", "", "<NOBODY>"),
      Record('E', "", "", "<NOBODY>", "X=1;\n"),
      Record('F', "WPFolderX", "Odd class", "<WP_DESKTOP>"),
      Record('x', "WPFolder", "Odd letter", "<WP_DESKTOP>"),
      Record('F', "WPProgram", "Kept again", "<WP_DESKTOP>", "", "<KEPT>"),
  });
  ASSERT_TRUE(RunRecordList(session, list, "C:\\LIST.OMF", windows));
  const std::string updated = "Updated object '<KEPT>' with '" + BuildSetupString(list.records[2].record) + "'";
  const std::vector<std::string> expected = {
      "Processing Object File C:\\LIST.OMF",
      "Created object 'Kept',",
      "Failed to delete object '<KEPT>';",
      updated.substr(0, 1023),
      "Could not find object '<NOBODY>';",
      "Could not find object '<NOBODY>';",
      "Class WPFolderX not registered",
      "Failed to create object 'Odd class'",
      "Invalid Action code 'x'",
      "Failed to create object 'Kept again'",
      "Object Make File processing is complete",
  };
  EXPECT_EQ(windows.items, expected);
  EXPECT_EQ(windows.items[3].size(), 1023u);
  EXPECT_EQ(test::BannerTexts(prefix.ReadHostFile("drives/C/LIST.LOG")), expected);
  EXPECT_FALSE(std::filesystem::exists(Desktop() / "Odd letter"));
  EXPECT_NE(WinQueryObject("<KEPT>"), 0u);
}

}  // namespace
}  // namespace wdobjed
