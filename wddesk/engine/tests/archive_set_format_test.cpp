/*
 * Checks the text layout of an archive set in both directions: the exact characters that the
 * builders produce for control file and restore script lines, and what the parser takes back out
 * of such lines. The parsing tests feed builder output straight into ParseControlLine and
 * DataFileOfLine, so a layout change shows both in the literal comparisons and in the read-back.
 * Literal lines stand beside them for forms the builders do not produce, such as unquoted paths or
 * records cut short. The last two tests work on an open file handle instead, driving
 * ControlFileReader over a file made through the DOS calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos/dos.h"
#include "engine/archive_set_format.h"
#include "test_prefix.h"

namespace wddesk {
namespace {

TEST(ArchiveSetNames, NumbersAreZeroPadded) {
  // The letter R and seven digits fill the eight characters of an 8.3 name, so set numbers have
  // one digit fewer than data file numbers.
  EXPECT_EQ(ControlFileName(3), "R0000003.CTL");
  EXPECT_EQ(RestoreScriptFileName(9999998), "R9999998.CMD");
  EXPECT_EQ(DataFileName(12), "00000012.DAT");
  EXPECT_EQ(DataFileName(99999999), "99999999.DAT");
  EXPECT_EQ(WorkingControlFilePath("C:\\ARCHIVE\\R0000003.CTL"), "C:\\ARCHIVE\\R0000003.$CT");
  // The directory name holds a dot of its own, which must survive: only the extension after the
  // last dot is exchanged.
  EXPECT_EQ(RestoreScriptPathOf("C:\\A.B\\R0000003.CTL"), "C:\\A.B\\R0000003.CMD");
  EXPECT_EQ(JoinPath("C:\\ARCHIVE", "X"), "C:\\ARCHIVE\\X");
  // A root directory already ends in a backslash, so no second one may be added.
  EXPECT_EQ(JoinPath("C:\\", "X"), "C:\\X");
}

TEST(ControlFileLayout, HeaderLines) {
  EXPECT_EQ(DesktopHeaderLine("C:\\Desktop"), "DESKTOP \"C:\\Desktop\"\r\n");
  EXPECT_EQ(UserProfileHeaderLine("C:\\OS2\\OS2.INI"), "USERPROFILE \"C:\\OS2\\OS2.INI\"\r\n");
  EXPECT_EQ(SystemProfileHeaderLine("C:\\OS2\\OS2SYS.INI"), "SYSTEMPROFILE \"C:\\OS2\\OS2SYS.INI\"\r\n");
  EXPECT_EQ(ConfigSysHeaderLine('D'), "CONFIGSYS \"D:\\CONFIG.SYS\"\r\n");
}

TEST(ControlFileLayout, RecordsPadNumbersWithBlanks) {
  // Attributes and object handle are written in hexadecimal without a prefix: 0x10 becomes 10 and
  // 0x2F1 becomes 2F1.
  EXPECT_EQ(DirRecord(0x10, 0x2F1, "C:\\Desktop"), "DIR        10,     2F1,\"C:\\Desktop\" \r\n");
  // The size is decimal, unlike the attributes before it: 0x21 is written as 21, but 2048 stays
  // 2048.
  EXPECT_EQ(FileRecord(0x21, 2048, "00000003.DAT", "C:\\Desktop\\a b.txt", 0),
            "FILE       21,    2048,\"00000003.DAT\",\"C:\\Desktop\\a b.txt\",       0 \r\n");
  EXPECT_EQ(EaRecord(148, "00000004.DAT", "C:\\Desktop"), "EA          0,     148,\"00000004.DAT\",\"C:\\Desktop\" \r\n");
  // Padding to eight characters is a minimum, not a limit. A size of nine digits is written whole
  // and the field grows by one, so a reader has to go by the commas and not by columns.
  EXPECT_EQ(FileRecord(0, 123456789, "D", "P", 0), "FILE        0,123456789,\"D\",\"P\",       0 \r\n");
}

TEST(RestoreScriptLayout, Lines) {
  // Without an argument the comparison reads .==. and is true, so the script jumps to the ERROR
  // label that ScriptTrailer supplies.
  EXPECT_EQ(ScriptFirstLine(), "IF %1.==. GOTO ERROR\r\n");
  EXPECT_EQ(ScriptDirLine("C:\\Desktop\\My Folder"),
            "IF NOT EXIST \"C:\\Desktop\\My Folder\" MD \"C:\\Desktop\\My Folder\"\r\n");
  EXPECT_EQ(ScriptEaLine('C', "C:\\Desktop", "00000001.DAT"),
            "C:\\OS2\\EAUTIL.EXE \"C:\\Desktop\" \"%1\\00000001.DAT\" /J /O /P \r\n");
  // The order of the lines matters: COPY could not overwrite a read-only target, so the old
  // attributes are cleared first, and the recorded ones are set only once the contents are in
  // place.
  EXPECT_EQ(ScriptFileLines('C', "C:\\Desktop\\f", "00000002.DAT", FILE_READONLY | FILE_HIDDEN),
            "@ECHO Restoring \"C:\\Desktop\\f\" \r\n"
            "C:\\OS2\\ATTRIB \"C:\\Desktop\\f\" -R -S -H \r\n"
            "COPY \"%1\\00000002.DAT\" \"C:\\Desktop\\f\" /V /F >NUL\r\n"
            "C:\\OS2\\ATTRIB \"C:\\Desktop\\f\"  +R +H \r\n");
  EXPECT_EQ(ScriptTrailer(),
            "GOTO END\r\n:ERROR\r\nECHO Specify the backup directory on the command line\r\nPAUSE\r\n:END\r\nEXIT\r\n");
}

// Every switch brings its own leading blank, so no attributes give an empty string. The order is
// S, R, H, A however the bits are combined in the argument.
TEST(RestoreScriptLayout, AttributeSwitchesInFixedOrder) {
  struct Case {
    ULONG attributes;
    const char* switches;
  } cases[] = {
      {0, ""},
      {FILE_ARCHIVED, " +A"},
      {FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED, " +S +R +H +A"},
      {FILE_SYSTEM | FILE_HIDDEN, " +S +H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttribSwitches(c.attributes), c.switches) << c.attributes;
    // No bit: the attribute-setting line ends in two blanks.
    std::string lines = ScriptFileLines('E', "E:\\x", "00000000.DAT", c.attributes);
    // The line that clears attributes cannot satisfy this search by accident, because -R follows
    // its path.
    EXPECT_NE(lines.find(std::string("E:\\OS2\\ATTRIB \"E:\\x\" ") + c.switches + " \r\n"), std::string::npos);
  }
}

TEST(ControlFileReading, RecordsWrittenReadBackWhole) {
  ControlRecord record;
  ASSERT_EQ(ParseControlLine(DirRecord(0x12, 0x300F1, "C:\\Desktop\\My Folder"), record), kControlDir);
  EXPECT_EQ(record.attributes, 0x12u);
  EXPECT_EQ(record.objectHandle, 0x300F1u);
  EXPECT_EQ(record.path, "C:\\Desktop\\My Folder");

  ASSERT_EQ(ParseControlLine(FileRecord(0x27, 4096, "00000007.DAT", "C:\\Desktop\\a b.txt", 0), record), kControlFile);
  EXPECT_EQ(record.attributes, 0x27u);
  EXPECT_EQ(record.size, 4096u);
  EXPECT_EQ(record.dataFile, "00000007.DAT");
  EXPECT_EQ(record.path, "C:\\Desktop\\a b.txt");
  // The same record served the DIR line above and held 0x300F1 then, so this also shows that
  // nothing is carried over from one parse to the next.
  EXPECT_EQ(record.objectHandle, 0u);

  ASSERT_EQ(ParseControlLine(EaRecord(60, "00000008.DAT", "C:\\Desktop\\a b.txt"), record), kControlEa);
  EXPECT_EQ(record.size, 60u);
  EXPECT_EQ(record.dataFile, "00000008.DAT");
  EXPECT_EQ(record.path, "C:\\Desktop\\a b.txt");
}

// The last case shows how much the parser tolerates: a keyword in lower case, an equals sign in
// place of the blank, and no quotes. Without quotes the blanks at the end are padding and are
// dropped; within quotes blanks belong to the path.
TEST(ControlFileReading, HeadersKeepBlanksInTheirQuotedPath) {
  struct Case {
    std::string line;
    LONG id;
    const char* path;
  } cases[] = {
      {DesktopHeaderLine("C:\\My Desktop"), kControlDesktop, "C:\\My Desktop"},
      {UserProfileHeaderLine("C:\\OS2\\OS2.INI"), kControlUserProfile, "C:\\OS2\\OS2.INI"},
      {SystemProfileHeaderLine("D:\\P\\SYS.INI"), kControlSystemProfile, "D:\\P\\SYS.INI"},
      {ConfigSysHeaderLine('C'), kControlConfigSys, "C:\\CONFIG.SYS"},
      {"desktop=C:\\Unquoted   \r\n", kControlDesktop, "C:\\Unquoted"},
  };
  for (const Case& c : cases) {
    ControlRecord record;
    EXPECT_EQ(ParseControlLine(c.line, record), c.id) << c.line;
    EXPECT_EQ(record.path, c.path) << c.line;
  }
}

TEST(ControlFileReading, CommentsAndForeignLinesAreIgnored) {
  // Besides comments and unknown words these are known keywords with an incomplete record: DIR
  // without fields, FILE without its path, EA ending after its first comma, and DESKTOP with an
  // empty path.
  const char* ignored[] = {
      "   ; a comment",     "* star",     "REM remark", "// slashes", "SOMETHING else", "", "   ",
      "DIR",                "FILE      21,  10,\"x.DAT\"", "EA 0,",  "DESKTOP \"\" ",
  };
  for (const char* line : ignored) {
    ControlRecord record;
    LONG id = ParseControlLine(line, record);
    // Either answer will do, so the test does not fix which of the two a given line gets.
    EXPECT_TRUE(id == kControlComment || id == kControlUnknown) << line << " -> " << id;
    EXPECT_TRUE(record.path.empty()) << line;
  }
}

// A comma belongs to the path only if a closing quote follows it. With an opening quote alone, as
// in DIR 10,0,"C:\a,b, the field ends at the comma and the quote is dropped, which leaves C:\a.
TEST(ControlFileReading, QuotedPathsKeepTheirCommasAndOldLinesReadAsBefore) {
  struct Case {
    std::string line;
    LONG id;
    std::string path;
    std::string dataFile;
  } cases[] = {
      {DirRecord(0x10, 0, "C:\\Desktop\\Smith, John"), kControlDir, "C:\\Desktop\\Smith, John", ""},
      {FileRecord(0x20, 7, "00000004.DAT", "C:\\Desktop\\Budget, 2026.txt", 0), kControlFile,
       "C:\\Desktop\\Budget, 2026.txt", "00000004.DAT"},
      {EaRecord(60, "00000005.DAT", "C:\\a, b\\c,d"), kControlEa, "C:\\a, b\\c,d", "00000005.DAT"},
      {DesktopHeaderLine("C:\\Smith, John"), kControlDesktop, "C:\\Smith, John", ""},
      // Lines as sets written before hold them.
      {"DIR        10,     2F1,\"C:\\Desktop\" \r\n", kControlDir, "C:\\Desktop", ""},
      {"FILE       20,    2048,\"00000001.DAT\",\"C:\\OS2\\OS2.INI\",       0 \r\n", kControlFile,
       "C:\\OS2\\OS2.INI", "00000001.DAT"},
      // No closing quote after the path: it ends at a comma, as it always did.
      {"DIR 10,0,C:\\a,b", kControlDir, "C:\\a", ""},
      {"DIR 10,0,\"C:\\a,b", kControlDir, "C:\\a", ""},
      // A path never holds a double quote: the first one ends it.
      {"FILE 20,5,\"D.DAT\",\"C:\\p\",0,\"x\" ", kControlFile, "C:\\p", "D.DAT"},
  };
  for (const Case& c : cases) {
    ControlRecord record;
    EXPECT_EQ(ParseControlLine(c.line, record), c.id) << c.line;
    EXPECT_EQ(record.path, c.path) << c.line;
    EXPECT_EQ(record.dataFile, c.dataFile) << c.line;
  }
  // Reading ends a quoted path at its first double quote, so a path holding one could not be read
  // back whole and does not count as recordable. A comma is no obstacle.
  EXPECT_TRUE(IsRecordablePath("C:\\Desktop\\Letters, 1996"));
  EXPECT_FALSE(IsRecordablePath("C:\\a\"b"));
}

// The keyword decides before the fields do: the lower-case dir line has four fields and a quoted
// third one, yet names no data file because it is neither a FILE nor an EA record.
TEST(ControlFileDeletionSplit, NamesDataFilesOfFileAndEaRecordsOnly) {
  struct Case {
    std::string line;
    const char* dataFile;  // nullptr: none
  } cases[] = {
      {FileRecord(0x21, 10, "00000003.DAT", "C:\\Desktop\\f", 0), "00000003.DAT"},
      {EaRecord(60, "00000004.DAT", "C:\\Desktop"), "00000004.DAT"},
      {DirRecord(0x10, 5, "C:\\Desktop"), nullptr},
      {"dir 1,2,\"x\",\"y\"", nullptr},
      {DesktopHeaderLine("C:\\Desktop") + " ", nullptr},
      {DesktopHeaderLine("C:\\My Desktop") + " ", nullptr},  // fourth field is blank
      {"FILE 1,2,\"..\\..\\OS2\\OS2.INI\",\"p\"", "OS2.INI"},  // the name only, never a path
      // Commas in paths: a FILE record still names its data file; a header
      // or comment whose text has four fields names none.
      {FileRecord(0x21, 10, "00000006.DAT", "C:\\Desktop\\a, b, c", 0), "00000006.DAT"},
      {DesktopHeaderLine("C:\\a,b,c") + " ", nullptr},
      {"* a,b,c,WENDARO.INI", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> name = DataFileOfLine(c.line);
    if (c.dataFile) {
      // ASSERT rather than EXPECT, since the next line dereferences the optional, which must not
      // be done when it is empty.
      ASSERT_TRUE(name) << c.line;
      EXPECT_EQ(*name, c.dataFile) << c.line;
    } else {
      EXPECT_FALSE(name) << c.line << " -> " << name.value_or("");
    }
  }
}

class ControlFileReaderTest : public os2::test::PrefixTest {};

TEST_F(ControlFileReaderTest, LinesEndInBlanksAndLongLinesComeInPieces) {
  std::string text = "DESKTOP \"C:\\Desktop\"\r\nsecond\nthird";
  text += "\r\n" + std::string(kControlLineSize + 10, 'x') + "\r\n";
  HFILE file = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\T.CTL", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE),
            0u);
  ULONG written = 0;
  ASSERT_EQ(DosWrite(file, text.data(), static_cast<ULONG>(text.size()), &written), 0u);
  ULONG position = 0;
  // Writing left the file pointer at the end. The reader starts wherever the handle stands, so
  // without this step it would find nothing.
  ASSERT_EQ(DosSetFilePtr(file, 0, FILE_BEGIN, &position), 0u);
  ControlFileReader reader(file);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  DosClose(file);
  // Five and not six: the line end that closes the file does not begin another, empty line. The
  // lines are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(lines.size(), 5u);
  // CR and LF are each turned into a blank instead of being removed, so a line ended by CR LF has
  // two blanks at its end and one ended by LF alone has one.
  EXPECT_EQ(lines[0], "DESKTOP \"C:\\Desktop\"  ");
  EXPECT_EQ(lines[1], "second ");
  EXPECT_EQ(lines[2], "third  ");
  // A piece holds at most kControlLineSize - 1 characters. Of the kControlLineSize + 10 written,
  // 11 are left for the next piece, which also gets the blanks of the line end.
  EXPECT_EQ(lines[3], std::string(kControlLineSize - 1, 'x'));
  EXPECT_EQ(lines[4], std::string(11, 'x') + "  ");
}

TEST_F(ControlFileReaderTest, AFailedReadIsToldApartFromTheEnd) {
  HFILE file = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("C:\\T.CTL", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                    OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE),
            0u);
  ControlFileReader atEnd(file);
  std::string line;
  EXPECT_FALSE(atEnd.ReadLine(line));
  EXPECT_EQ(atEnd.ReadError(), 0u);
  DosClose(file);

  // The open succeeds with write-only access but reading is refused. ReadLine returns false just
  // as it does at the end of the file, so a caller has to ask ReadError after its loop to tell a
  // whole file from a partly read one.
  ASSERT_EQ(DosOpen("C:\\T.CTL", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE),
            0u);
  ControlFileReader failing(file);
  EXPECT_FALSE(failing.ReadLine(line));
  EXPECT_EQ(failing.ReadError(), ERROR_ACCESS_DENIED);
  DosClose(file);
}

}  // namespace
}  // namespace wddesk
