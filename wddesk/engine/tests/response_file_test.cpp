/*
 * Checks that settings are written to a response file and read back, and how single lines of such
 * a file are understood. Both directions work on the global settings record: writing turns it into
 * keyword lines, while reading changes the fields that are named and replaces the name lists as a
 * whole. The tests therefore put known values into the record first, run one call, and compare the
 * record, the file's text or the reported lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/shared_log.h"
#include "dos/os2err.h"
#include "engine/response_file.h"
#include "reported_lines.h"
#include "settings/workplace_settings.h"
#include "test_prefix.h"

namespace wddesk {
namespace {

std::vector<std::string> Names(std::span<const char> list) { return SplitNameList(list); }

class ResponseFileTest : public os2::test::PrefixTest {
 protected:
  void SetUp() override {
    TheWorkplaceSettings() = WorkplaceSettings{};
    // Several cases turn logging on; the log's pause between records only slows them.
    common::SetLogSeam({.pause = [](ULONG) {}, .clock = {}});
  }
  void TearDown() override {
    common::SetLogSeam({});
    TheWorkplaceSettings() = WorkplaceSettings{};
  }
  // The text goes to the host file just as given, so a case decides for itself about line ends,
  // including a last line that has none.
  APIRET ReadText(const std::string& text) {
    prefix.WriteHostFile("drives/C/RUN.RSP", text);
    return ReadResponseFile(0, "C:\\RUN.RSP");
  }

  // A reference to the global record, not a copy. Assigning a fresh WorkplaceSettings to it resets
  // the very object that ReadResponseFile fills.
  WorkplaceSettings& settings = TheWorkplaceSettings();
  test::ReportedLines reported;
};

TEST_F(ResponseFileTest, WritingAndReadingBackReproducesEveryValueInOrder) {
  settings.SetArchiveLocation("D:\\Archive Sets");
  settings.SetLogFile("L:\\LOGS\\WD.LOG");
  settings.SetMaxGenerations(4);
  settings.SetMaxWorkplaces(12);
  settings.SetPortableRestore(1);
  settings.SetUpdateConfigSys(0);
  settings.SetReuseDefaultNames(0);
  settings.SetCleanupAfterRestore(1);
  for (const char* file : {"C:\\CONFIG.SYS", "C:\\My Files\\B.TXT", "C:\\A.CMD"}) settings.AppendAdditionalFile(file);
  for (const char* app : {"PM_Colors", "Wendaro"}) settings.AppendCopyUserApplication(app);
  settings.AppendCopySystemApplication("PM_SPOOLER");
  // A true copy is needed here, because the record itself is reset before the file is read back.
  const WorkplaceSettings written = settings;

  ASSERT_EQ(WriteResponseFile(0, "C:\\SAVED.RSP"), 0u);
  // The text is compared byte for byte: names and paths are quoted, numbers are bare, and switches
  // are written as YES or NO. The first two lines carry a blank before the line end.
  EXPECT_EQ(prefix.ReadHostFile("drives/C/SAVED.RSP"),
            "ArchiveLocation = \"D:\\Archive Sets\" \r\n"
            "LogFile = \"L:\\LOGS\\WD.LOG\" \r\n"
            "MaxRevisionLevels = 4\r\n"
            "MaxResidentDesktops = 12\r\n"
            "PortableRestore = YES\r\n"
            "UpdateConfigSys = NO\r\n"
            "ReUseDefaultNames = NO\r\n"
            "CleanupAfterRestore = YES\r\n"
            "AdditionalBackFile = \"C:\\CONFIG.SYS\"\r\n"
            "AdditionalBackFile = \"C:\\My Files\\B.TXT\"\r\n"
            "AdditionalBackFile = \"C:\\A.CMD\"\r\n"
            "CopyUserApplication = \"PM_Colors\"\r\n"
            "CopyUserApplication = \"Wendaro\"\r\n"
            "CopySystemApplication = \"PM_SPOOLER\"\r\n");
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Writing Response File", "Response file written"}));

  settings = WorkplaceSettings{};
  // This entry is not in the file. It must be gone after reading, or the comparison of the
  // additional files below would find one name too many.
  settings.AppendAdditionalFile("C:\\FROM.PROFILE");
  ASSERT_EQ(ReadResponseFile(0, "C:\\SAVED.RSP"), 0u);
  EXPECT_EQ(settings.ArchiveLocation(), written.ArchiveLocation());
  EXPECT_EQ(settings.LogFile(), written.LogFile());
  EXPECT_TRUE(settings.LogEnabled());
  EXPECT_EQ(settings.MaxGenerations(), 4u);
  EXPECT_EQ(settings.MaxWorkplaces(), 12u);
  EXPECT_EQ(settings.PortableRestore(), 1u);
  EXPECT_EQ(settings.UpdateConfigSys(), 0u);
  EXPECT_EQ(settings.ReuseDefaultNames(), 0u);
  EXPECT_EQ(settings.CleanupAfterRestore(), 1u);
  EXPECT_EQ(Names(settings.AdditionalFiles()), Names(written.AdditionalFiles()));
  EXPECT_EQ(settings.AdditionalFilesLength(), written.AdditionalFilesLength());
  EXPECT_EQ(Names(settings.CopyUserApplications()), Names(written.CopyUserApplications()));
  EXPECT_EQ(Names(settings.CopySystemApplications()), Names(written.CopySystemApplications()));
  EXPECT_EQ(settings.ResponseFile(), "C:\\SAVED.RSP");
}

TEST_F(ResponseFileTest, WithoutLoggingDisableAuditIsWrittenAndReadsBackAsNoLog) {
  settings.SetLogFile(std::nullopt);
  ASSERT_EQ(WriteResponseFile(0, "C:\\SAVED.RSP"), 0u);
  const std::string text = prefix.ReadHostFile("drives/C/SAVED.RSP");
  EXPECT_EQ(text.find("ArchiveLocation"), std::string::npos);
  // rfind at position 0 tests the start of the text: with no archive location and no log,
  // DisableAudit is the very first line. The 99 is the generation limit of a fresh record.
  EXPECT_EQ(text.rfind("DisableAudit = YES\r\nMaxRevisionLevels = 99\r\n", 0), 0u) << text;

  // A log is set before reading, so its absence afterwards can only come from the DisableAudit
  // line.
  settings.SetLogFile("C:\\OLD.LOG");
  ASSERT_EQ(ReadResponseFile(0, "C:\\SAVED.RSP"), 0u);
  EXPECT_FALSE(settings.LogFile());
  EXPECT_FALSE(settings.LogEnabled());
}

struct ValueCase {
  const char* line;
  const char* field;
  std::string expected;
};

// Gives a field as text so that one table can cover several kinds. The log shows its name followed
// by "+" or "-" for enabled or not, names in a list stand in brackets, and an empty list gives an
// empty string. An unknown field gives "?", which matches no expected value, so a misspelt case
// fails.
std::string FieldOf(const WorkplaceSettings& s, const std::string& field) {
  if (field == "update") return std::to_string(s.UpdateConfigSys());
  if (field == "portable") return std::to_string(s.PortableRestore());
  if (field == "workplaces") return std::to_string(s.MaxWorkplaces());
  if (field == "generations") return std::to_string(s.MaxGenerations());
  if (field == "archive") return s.ArchiveLocation().value_or("<none>");
  if (field == "log") return s.LogFile().value_or("<none>") + (s.LogEnabled() ? "+" : "-");
  if (field == "files") {
    std::string all;
    for (const std::string& name : SplitNameList(s.AdditionalFiles())) all += "[" + name + "]";
    return all;
  }
  return "?";
}

TEST_F(ResponseFileTest, ValuesAreReadAsTheirKindSays) {
  // Numbers are read up to the first character that does not fit: "+3x" gives 3 and "many" gives
  // 0, and 50 workplaces are brought down to 36. A switch is on when its value begins with "yes"
  // in either case; "1" does not turn it on. The equals sign may be missing. A comma ends an
  // unquoted value, but a blank inside it does not. An empty ArchiveLocation keeps the old value,
  // whereas an empty LogFile turns logging off.
  const ValueCase cases[] = {
      {"maxresidentdesktops = 50", "workplaces", "36"},
      {"MaxResidentDesktops=7 desktops", "workplaces", "7"},
      {"UpdateConfigSys = Yes", "update", "1"},
      {"UpdateConfigSys = 1", "update", "0"},
      {"UPDATECONFIGSYS = \"yessir\"", "update", "1"},
      {"PortableRestore\tYES", "portable", "1"},
      {"MaxRevisionLevels = \"12\"", "generations", "12"},
      {"MaxRevisionLevels = many", "generations", "0"},
      {"MaxRevisionLevels = +3x", "generations", "3"},
      {"ArchiveLocation = \"D:\\With Blank\" ", "archive", "D:\\With Blank"},
      {"ArchiveLocation = D:\\Unquoted Blank", "archive", "D:\\Unquoted Blank"},
      {"ArchiveLocation = D:\\One,D:\\Two", "archive", "D:\\One"},
      {"ArchiveLocation = ", "archive", "C:\\KEPT"},
      {"LogFile = \"C:\\NEW.LOG\"", "log", "C:\\NEW.LOG+"},
      {"LogFile =", "log", "<none>-"},
      {"DisableAudit = YES", "log", "<none>-"},
      {"DisableAudit = NO", "log", "C:\\OLD.LOG+"},
      {"AdditionalBackFile = \"\"", "files", ""},
      {"CopyKey = PM_Colors Key", "files", ""},
  };
  for (const ValueCase& c : cases) {
    // Each case starts from the same values, chosen to differ from most results, so that a line
    // which was ignored can be told from one that took effect.
    settings = WorkplaceSettings{};
    settings.SetArchiveLocation("C:\\KEPT");
    settings.SetLogFile("C:\\OLD.LOG");
    settings.SetMaxWorkplaces(20);
    settings.SetUpdateConfigSys(0);
    ASSERT_EQ(ReadText(std::string(c.line) + "\r\n"), 0u) << c.line;
    EXPECT_EQ(FieldOf(settings, c.field), c.expected) << c.line;
  }
}

TEST_F(ResponseFileTest, CommentsBlankAndUnknownLinesChangeNothingAndLaterLinesWin) {
  settings.SetMaxGenerations(5);
  // Four comment marks are tried, some after leading blanks, with one line ending in LF alone and
  // the last in nothing. Had a comment been read as a setting, the limit would be 1 to 4 instead
  // of 5.
  ASSERT_EQ(ReadText("* MaxRevisionLevels = 1\r\n"
                     "   REM MaxRevisionLevels = 2\n"
                     "// MaxRevisionLevels = 3\r\n"
                     "  ; MaxRevisionLevels = 4\r\n"
                     "\r\n"
                     "MaxSomething = 6\r\n"
                     "MaxResidentDesktops = 3\r\n"
                     "MaxResidentDesktops = 9"),
            0u);
  EXPECT_EQ(settings.MaxGenerations(), 5u);
  EXPECT_EQ(settings.MaxWorkplaces(), 9u);
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Reading Response file", "Response file processed"}));
}

TEST_F(ResponseFileTest, TheFileReplacesTheListsOfTheSettingsProfile) {
  settings.AppendAdditionalFile("C:\\CONFIG.SYS");
  settings.AppendAdditionalFile("C:\\AUTOEXEC.BAT");
  settings.AppendCopyUserApplication("PM_Colors");
  settings.AppendCopySystemApplication("PM_SPOOLER");
  ASSERT_EQ(ReadText("AdditionalBackFile = \"C:\\ONE.TXT\"\r\nAdditionalBackFile = C:\\TWO.TXT\r\n"), 0u);
  EXPECT_EQ(Names(settings.AdditionalFiles()), (std::vector<std::string>{"C:\\ONE.TXT", "C:\\TWO.TXT"}));
  // The file names no applications, yet these lists are emptied too: reading starts the lists
  // afresh instead of touching just those it mentions.
  EXPECT_TRUE(settings.CopyUserApplications().empty());
  EXPECT_TRUE(settings.CopySystemApplications().empty());
}

TEST_F(ResponseFileTest, AFileThatCannotBeOpenedLeavesEverySettingAlone) {
  settings.AppendAdditionalFile("C:\\CONFIG.SYS");
  settings.SetMaxGenerations(5);
  // The lists may be emptied only once the file is open; done earlier, a wrong path would wipe
  // them. The path is remembered even so, and the call without a path below depends on that.
  EXPECT_EQ(ReadResponseFile(0, "C:\\MISSING.RSP"), 1u);
  EXPECT_EQ(Names(settings.AdditionalFiles()), (std::vector<std::string>{"C:\\CONFIG.SYS"}));
  EXPECT_EQ(settings.MaxGenerations(), 5u);
  EXPECT_EQ(settings.ResponseFile(), "C:\\MISSING.RSP");

  // Without a path the record's response file is the one read.
  prefix.WriteHostFile("drives/C/MISSING.RSP", "MaxRevisionLevels = 8\r\n");
  EXPECT_EQ(ReadResponseFile(0, std::nullopt), 0u);
  EXPECT_EQ(settings.MaxGenerations(), 8u);
  // A fresh record has no response file to fall back on, so the same call now fails with 1.
  settings = WorkplaceSettings{};
  EXPECT_EQ(ReadResponseFile(0, std::nullopt), 1u);
}

TEST_F(ResponseFileTest, AFileThatCannotBeCreatedIsReportedAndNotASuccess) {
  EXPECT_EQ(WriteResponseFile(0, "C:\\NO\\SUCH\\DIR\\SAVED.RSP"), ERROR_PATH_NOT_FOUND);
  // The message contains a line break of its own, followed by the path. Lines() takes off only the
  // newline at the very end, so the inner one stays.
  EXPECT_EQ(reported.Lines(), (std::vector<std::string>{"Writing Response File",
                                                "Invalid File Specification\n\rC:\\NO\\SUCH\\DIR\\SAVED.RSP"}));
}

}  // namespace
}  // namespace wddesk
