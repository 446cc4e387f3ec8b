// PM_InstallObject resource files: entries read into records, and the two
// writers' bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_file.h"
#include "test_prefix.h"
#include "test_records.h"

namespace wdobjed {
namespace {

using test::ListOf;
using test::Record;

std::vector<ObjectRecord> Read(std::string_view text) {
  RecordList list;
  ParseResourceFile(text, list);
  return list.Records();
}

TEST(ResourceFileReader, EntriesAndTheirActions) {
  struct Case {
    const char* text;
    ObjectRecord record;
  } cases[] = {
      {"STRINGTABLE REPLACEMODE\nBEGIN\n  \"PM_InstallObject\" \"Box;WPFolder;<WP_DESKTOP>\" \"\"\nEND\n",
       Record('R', "WPFolder", "Box", "<WP_DESKTOP>")},
      {"STRINGTABLE\nBEGIN\n  \"PM_InstallObject\" \"Box;WPFolder;<WP_DESKTOP>\" \"\"\nEND\n",
       Record('U', "WPFolder", "Box", "<WP_DESKTOP>")},
      {"stringtable\treplacemode   \n\"PM_InstallObject\" \"Box;WPFolder;<WP_DESKTOP>;\" \" \"\n",
       Record('R', "WPFolder", "Box", "<WP_DESKTOP>")},
      {"STRINGTABLE REPLACEMODEOFF\n\"PM_InstallObject\" \"Box;WPFolder;<WP_DESKTOP>\" \"\"\n",
       Record('U', "WPFolder", "Box", "<WP_DESKTOP>")},
      {"PM_InstallObject \"Box;WPFolder;<WP_DESKTOP>\"\n", Record('R', "WPFolder", "Box", "<WP_DESKTOP>")},
      {"\t\"pm_installobject\" \";WPFolder;<WP_DESKTOP>;FAIL\" \"A=1\"\n",
       Record('F', "WPFolder", "", "<WP_DESKTOP>", "A=1;\n")},
      {"\"PM_InstallObject\" \"Gone;WPFolder;<X>;DELETE\" \"\"\n", Record('D', "WPFolder", "Gone", "<X>")},
      {"\"PM_InstallObject\" \"T;WPProgram;C:\\\\;UPDATE\" \"EXENAME=C:\\\\A \\\"B\\\".EXE;NOCOPY=YES;OBJECTID=<P>;"
       "PARAMETERS=%*\"\n",
       [] {
         ObjectRecord r = Record('U', "WPProgram", "T", "C:\\", "EXENAME=C:\\A \"B\".EXE;\nPARAMETERS=%*;\n", "<P>");
         r.styles[1] = Style::Yes;
         return r;
       }()},
      {"\"PM_InstallObject\"\n", Record('R', "")},  // neither key nor setup
      {"\"PM_InstallObject\" \"Unclosed;WPFolder;<WP_DESKTOP>", Record('R', "WPFolder", "Unclosed", "<WP_DESKTOP>")},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text), std::vector<ObjectRecord>{c.record}) << c.text;
}

TEST(ResourceFileReader, OnlyObjectEntriesBecomeRecords) {
  const std::vector<ObjectRecord> records = Read(
      "/* \"PM_InstallObject\" \"No;WPFolder;<X>\" */\nCODEPAGE 850\nSTRINGTABLE\nBEGIN\n"
      "  \"PM_ControlPanel\" \"Beep\" \"1\"\n  \"PM_InstallObject\" \"One;WPFolder;<X>\" \"\"\nEND\n"
      "STRINGTABLE REPLACEMODE\nBEGIN\n  \"PM_InstallObject\" \"Two;WPFolder;<X>\" \"\"\nEND\n");
  EXPECT_EQ(records, (std::vector<ObjectRecord>{Record('U', "WPFolder", "One", "<X>"),
                                                Record('R', "WPFolder", "Two", "<X>")}));
  EXPECT_EQ(Read(""), std::vector<ObjectRecord>{ObjectRecord{}});
  EXPECT_EQ(Read(std::string("\0\xff\r\r\n", 5)), std::vector<ObjectRecord>{ObjectRecord{}});
}

ObjectRecord Styled() {
  ObjectRecord record = Record('R', "WPProgram", "Ed \"1\"", "C:\\APPS", "EXENAME=C:\\APPS\\ED.EXE;\nSTARTUPDIR=C:\\;\n",
                               "<ED>");
  record.styles[2] = Style::Yes;
  record.styles[5] = Style::No;
  return record;
}

TEST(ResourceFileWriter, Layout) {
  const RecordList list = ListOf({Styled(), Record('E', "", "", "<ED>", "X=1;\n"), Record('D', "", "", "<OLD>"),
                                  Record('Q', "WPFolder", "Odd")});
  EXPECT_EQ(ResourceFileText(list),
            std::string("\r\nCODEPAGE 850\r\n\r\nSTRINGTABLE\r\nBEGIN\r\n\r\n") +
                "  \"\"\r\n  \"\"\r\n  \"\"\r\n  \"\"\r\n  \"\"\r\n  \"\"\r\n  \"\"\r\n  \"\"\r\n  \"\"\r\n  \"\"\r\n"
                "\r\nEND\r\n\r\nSTRINGTABLE REPLACEMODEOFF\r\nBEGIN\r\n"
                "  \"PM_InstallObject\" \"Ed \\\"1\\\";WPProgram;C:\\\\APPS;REPLACE\" "
                "\"EXENAME=C:\\\\APPS\\\\ED.EXE;STARTUPDIR=C:\\\\;NODELETE=YES;NOLINK=NO;OBJECTID=<ED>;\" \r\n"
                "  \"PM_InstallObject\" \";;<OLD>;DELETE\" \"\" \r\n"
                "END\r\n" +
                '\0');
}

TEST(ResourceFileWriter, ReadingBackGivesTheSameRecords) {
  const std::vector<ObjectRecord> records = {Styled(), Record('U', "WPFolder", "Box", "<WP_DESKTOP>"),
                                             Record('F', "WPShadow", "", "<X>", "SHADOWID=<Y>;\n")};
  const std::string written = ResourceFileText(ListOf(records));
  EXPECT_EQ(Read(written), records);
}

TEST(ResourceFileWriter, FlattenedSetupEndsAfterTheLastWholeSetting) {
  ObjectRecord record = Record('U', "WPProgram");
  for (int i = 0; i < 300; ++i) record.setupText += "KEY" + std::to_string(i) + "=VALUE;\n";
  record.objectId = "<LAST>";
  const std::string setup = FlattenRecordForResource(record).setup;
  EXPECT_LE(setup.size(), 2047u);
  EXPECT_EQ(setup.back(), ';');
  EXPECT_EQ(setup.find("OBJECTID"), std::string::npos);
  const std::string next = "KEY" + std::to_string(std::count(setup.begin(), setup.end(), ';')) + "=VALUE;";
  EXPECT_GT(setup.size() + next.size(), 2047u);
}

// A template like the system's INI.RC.
constexpr std::string_view kTemplate =
    "CODEPAGE 850\r\n/* the desktop */\r\nSTRINGTABLE REPLACEMODE\r\nBEGIN\r\n"
    "  \"PM_InstallObject\" \"Desktop;WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\"\r\n"
    "  \"PM_ControlPanel\" \"Beep\" \"1\"\r\n"
    "  \"PM_InstallObject\" \"Kept;WPFolder;<WP_DESKTOP>\" \"\"\r\n"
    "END\r\n\r\nSTRINGTABLE REPLACEMODE\r\nBEGIN\r\n"
    "  \"PM_InstallObject\" \"System;WPFolder;<WP_DESKTOP>\" \"OBJECTID=<WP_OS2SYS>;\"\r\n"
    "END\r\n"
    "  \"PM_InstallObject\" \"Stray;WPFolder;<WP_DESKTOP>\" \"\"\n";

TEST(DesktopResourceFileWriter, ObjectsGiveWayToTheRecords) {
  ObjectRecord first = Record('R', "WPDesktop", "First");
  ObjectRecord second = Record('R', "WPDesktop", "", "", "BACKGROUND=X;\n");
  const RecordList list = ListOf({first, Record('U', "WPFolder", "Mine", "<WP_DESKTOP>", "", "<MINE>"), second,
                                  Record('E', "WPFolder", "", "<MINE>", "A=1;\n")});
  EXPECT_EQ(DesktopResourceFileText(kTemplate, list),
            "CODEPAGE 850\r\n/* the desktop */\r\nSTRINGTABLE REPLACEMODE\r\nBEGIN\r\n"
            "  \"PM_InstallObject\" \"Desktop;WPDesktop;?:\\\\\" \"BACKGROUND=X;OBJECTID=<WP_DESKTOP>;\"\n"
            "  \"PM_ControlPanel\" \"Beep\" \"1\"\r\n"
            "  \"PM_InstallObject\" \"Kept;WPFolder;<WP_DESKTOP>\" \"\"\r\n"
            "END\r\n\r\nSTRINGTABLE REPLACEMODE\r\nBEGIN\r\n"
            "END\r\n"
            "STRINGTABLE REPLACEMODEOFF\r\nBEGIN\r\n"
            "  \"PM_InstallObject\" \"Mine;WPFolder;<WP_DESKTOP>;UPDATE\" \"OBJECTID=<MINE>;\" \r\n"
            "END\r\n");

  // Without a desktop record the template's desktop line stays.
  const std::string kept = DesktopResourceFileText(kTemplate, ListOf({Record('U', "WPFolder", "Mine")}));
  EXPECT_NE(kept.find("  \"PM_InstallObject\" \"Desktop;WPDesktop;?:\\\\\" \"OBJECTID=<WP_DESKTOP>\"\r\n"),
            std::string::npos);
  // A desktop record that has its own ID keeps it.
  const std::string own =
      DesktopResourceFileText(kTemplate, ListOf({Record('R', "WPDesktop", "Mine", "D:\\", "", "<WP_DESKTOP>")}));
  EXPECT_NE(own.find("\"Mine;WPDesktop;D:\\\\\" \"OBJECTID=<WP_DESKTOP>;\"\n"), std::string::npos) << own;
}

TEST(DesktopResourceFileWriter, WithoutTheTemplateNothingIsWritten) {
  os2::test::TestPrefix prefix;
  prefix.WriteHostFile("drives/C/OUT.RC", "old");
  RecordList list = ListOf({Record('U', "WPFolder", "Mine")});
  list.changed = true;
  EXPECT_NE(WriteDesktopResourceFile("C:\\OUT.RC", list), 0u);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/OUT.RC"), "old");
  EXPECT_TRUE(list.changed);

  prefix.WriteHostFile("drives/C/OS2/INI.RC", std::string(kTemplate));
  EXPECT_EQ(WriteDesktopResourceFile("C:\\OUT.RC", list), 0u);
  EXPECT_FALSE(list.changed);
  EXPECT_EQ(prefix.ReadHostFile("drives/C/OUT.RC"), DesktopResourceFileText(kTemplate, list));
}

}  // namespace
}  // namespace wdobjed
