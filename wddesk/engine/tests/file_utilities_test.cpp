// Deleting, creating and converting paths, and saving EA blocks, on the
// emulated drives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos/companion.h"
#include "dos/paths.h"
#include "dos/dos.h"
#include "engine/file_utilities.h"
#include "test_prefix.h"

using namespace wddesk;
namespace fs = std::filesystem;

namespace {

class FileUtilitiesTest : public os2::test::PrefixTest {
 protected:
  void WriteFile(const std::string& path, std::string_view text) {
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE),
              NO_ERROR)
        << path;
    ULONG written = 0;
    ASSERT_EQ(DosWrite(file, text.data(), static_cast<ULONG>(text.size()), &written), NO_ERROR);
    ASSERT_EQ(DosClose(file), NO_ERROR);
  }
  void SetAttributes(const std::string& path, ULONG attributes) {
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status), NO_ERROR);
    status.attrFile = attributes;
    ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);
  }
  bool Exists(const std::string& path) {
    FILESTATUS3 status{};
    return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
  }
  std::string LongNameOf(const std::string& path) {
    os2::dos::ResolvedPath resolved;
    os2::dos::ResolvePath(path, resolved);
    os2::dos::ObjectMeta meta;
    os2::dos::ReadMeta(resolved.host, resolved.isDirectory, meta);
    const os2::dos::Ea* ea = os2::dos::FindEa(meta.eas, ".LONGNAME");
    if (!ea || ea->value.size() < 4) return {};
    return std::string(reinterpret_cast<const char*>(ea->value.data()) + 4, ea->value.size() - 4);
  }
};

TEST(MakeShortName, ConvertsAsTheShortNameFileSystemNeeds) {
  struct Case {
    const char* name;
    const char* expected;
    bool changed;
  } cases[] = {
      {"Long Folder", "Long_Fol", true},
      {"Long Folder Name", "Long_Fol.Nam", true},
      {"read.me.txt", "read_me.txt", true},
      {"Templates", "Template", true},
      {"Desktop3", "Desktop3", false},
      {"README.TXT", "README.TXT", false},
      {"a+b,c;d", "a#b@c%d", true},
      {"[x]=<y>|", "(x)-{y}!", true},
      {".profile.txt", "profile.txt", true},
      {"Folder.Extension", "Folder.Ext", true},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(MakeShortName(name), c.changed ? TRUE : FALSE) << c.name;
    EXPECT_EQ(name, c.expected) << c.name;
  }
}

TEST_F(FileUtilitiesTest, DeleteTreeRemovesReadOnlyHiddenFilesInNestedDirectories) {
  ASSERT_EQ(DosCreateDir("C:\\Tree"), NO_ERROR);
  ASSERT_EQ(DosCreateDir("C:\\Tree\\Inner"), NO_ERROR);
  WriteFile("C:\\Tree\\Inner\\locked.txt", "x");
  SetAttributes("C:\\Tree\\Inner\\locked.txt", FILE_READONLY | FILE_HIDDEN);
  WriteFile("C:\\Tree\\plain", "y");
  EXPECT_EQ(DeleteTree("C:\\Tree"), NO_ERROR);
  EXPECT_FALSE(Exists("C:\\Tree"));
  EXPECT_TRUE(fs::is_empty(prefix.DriveDir('C')));  // no companion left behind
}

TEST_F(FileUtilitiesTest, DeleteTreeOnAFileReturns3AndDeletesNothing) {
  WriteFile("C:\\file.txt", "x");
  EXPECT_EQ(DeleteTree("C:\\file.txt"), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(Exists("C:\\file.txt"));
  EXPECT_EQ(DeleteTree("C:\\missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileUtilitiesTest, DeleteFilesWithNoMatchSucceeds) {
  EXPECT_EQ(DeleteFiles("C:\\*.CTL"), NO_ERROR);
}

TEST_F(FileUtilitiesTest, CreatePathOnFatConvertsNamesAndKeepsTheLongOne) {
  prefix.AddDrive('D', os2::dos::FileSystemType::FAT);
  std::string path = "D:\\Long Folder\\Sub\\x.txt";
  ASSERT_EQ(CreatePath(path), NO_ERROR);
  EXPECT_EQ(path, "D:\\Long_Fol\\Sub\\x.txt");
  EXPECT_TRUE(DirectoryExists("D:\\Long_Fol\\Sub"));
  EXPECT_EQ(LongNameOf("D:\\Long_Fol"), "Long Folder");
  EXPECT_EQ(LongNameOf("D:\\Long_Fol\\Sub"), "");
}

// Files of one folder in a row, as a restore asks for them: each lands in
// the converted folder, and a folder removed in between is made again.
TEST_F(FileUtilitiesTest, CreatePathForFilesOfOneFolderInARow) {
  prefix.AddDrive('D', os2::dos::FileSystemType::FAT);
  std::string first = "D:\\Long Folder\\Sub\\x.txt";
  ASSERT_EQ(CreatePath(first), NO_ERROR);
  std::string second = "D:\\long folder\\SUB\\Long Name.txt";
  ASSERT_EQ(CreatePath(second), NO_ERROR);
  EXPECT_TRUE(os2::dos::NamesEqual(second, "D:\\Long_Fol\\Sub\\Long_Nam.txt")) << second;

  ASSERT_EQ(DeleteTree("D:\\Long_Fol"), NO_ERROR);
  std::string third = "D:\\Long Folder\\Sub\\y.txt";
  ASSERT_EQ(CreatePath(third), NO_ERROR);
  EXPECT_EQ(third, "D:\\Long_Fol\\Sub\\y.txt");
  EXPECT_TRUE(DirectoryExists("D:\\Long_Fol\\Sub"));
  EXPECT_EQ(LongNameOf("D:\\Long_Fol"), "Long Folder");
}

TEST_F(FileUtilitiesTest, CreatePathOnHpfsKeepsNamesAndWritesNoLongName) {
  std::string path = "C:\\Long Folder\\Second Level\\file name.txt";
  ASSERT_EQ(CreatePath(path), NO_ERROR);
  EXPECT_EQ(path, "C:\\Long Folder\\Second Level\\file name.txt");
  EXPECT_TRUE(DirectoryExists("C:\\Long Folder\\Second Level"));
  EXPECT_EQ(LongNameOf("C:\\Long Folder"), "");
}

TEST_F(FileUtilitiesTest, CreatePathRejectsOverlongPaths) {
  std::string path = "C:\\" + std::string(800, 'a');
  EXPECT_EQ(CreatePath(path), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileUtilitiesTest, DirectoryExistsSpecialForms) {
  for (const char* path : {"", ".", "..", "C:", "c:"}) EXPECT_TRUE(DirectoryExists(path)) << path;
  EXPECT_FALSE(DirectoryExists("C:\\nothing"));
}

TEST_F(FileUtilitiesTest, IsValidNameIsFalseOnlyForBadNames) {
  prefix.AddDrive('D', os2::dos::FileSystemType::FAT);
  EXPECT_TRUE(IsValidName("C:\\does not exist.txt"));
  EXPECT_TRUE(IsValidName("D:\\NOFILE.TXT"));
  EXPECT_FALSE(IsValidName("D:\\Long Folder"));
  EXPECT_FALSE(IsValidName("D:\\LONGFOLDER"));
  EXPECT_FALSE(IsValidName("C:\\a|b"));
}

TEST_F(FileUtilitiesTest, HasLongNamesFollowsTheFileSystem) {
  prefix.AddDrive('D', os2::dos::FileSystemType::FAT);
  prefix.AddDrive('E', os2::dos::FileSystemType::JFS);
  prefix.AddDrive('A', os2::dos::FileSystemType::HPFS);
  EXPECT_TRUE(HasLongNames("C:\\x"));
  EXPECT_FALSE(HasLongNames("D:\\x"));
  EXPECT_TRUE(HasLongNames("E:\\x"));
  EXPECT_FALSE(HasLongNames("A:\\x"));
  EXPECT_TRUE(HasLongNames("relative"));  // the current drive, C
}

TEST_F(FileUtilitiesTest, ExtendedAttributesSaveAndRestoreAsOneBlock) {
  WriteFile("C:\\source", "data");
  ASSERT_EQ(WriteLongName("C:\\source", "A long title"), NO_ERROR);
  ULONG size = 0;
  ASSERT_EQ(SaveExtendedAttributes("C:\\source", "C:\\00000001.DAT", size), NO_ERROR);
  EXPECT_GT(size, 4u);
  FILESTATUS3 status{};
  ASSERT_EQ(DosQueryPathInfo("C:\\00000001.DAT", FIL_STANDARD, &status, sizeof status), NO_ERROR);
  EXPECT_EQ(status.cbFile, size);

  WriteFile("C:\\target", "");
  ASSERT_EQ(RestoreExtendedAttributes("C:\\target", "C:\\00000001.DAT"), NO_ERROR);
  EXPECT_EQ(LongNameOf("C:\\target"), "A long title");
}

TEST_F(FileUtilitiesTest, NoAttributesGiveSizeZeroAndNoDataFile) {
  WriteFile("C:\\plain", "data");
  ULONG size = 99;
  ASSERT_EQ(SaveExtendedAttributes("C:\\plain", "C:\\00000002.DAT", size), NO_ERROR);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(Exists("C:\\00000002.DAT"));

  WriteFile("C:\\empty.DAT", "");
  ASSERT_EQ(WriteLongName("C:\\plain", "kept"), NO_ERROR);
  ASSERT_EQ(RestoreExtendedAttributes("C:\\plain", "C:\\empty.DAT"), NO_ERROR);
  EXPECT_EQ(LongNameOf("C:\\plain"), "kept");
}

TEST_F(FileUtilitiesTest, RunProgramPassesArgumentsWithoutAShell) {
  fs::create_directories(prefix.DriveDir('C') / "OS2");
  fs::path script = prefix.DriveDir('C') / "OS2" / "ARGS.EXE";
  fs::path output = prefix.dir() / "args.out";
  prefix.WriteHostFile(fs::relative(script, prefix.dir()),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + output.string() +
                           "'\nexit 7\n");
  ::chmod(script.c_str(), 0755);
  RESULTCODES result{};
  ASSERT_EQ(RunProgram("  C:\\OS2\\ARGS.EXE \"C:\\My Desktop\\x\" ;rm $(true)", result), NO_ERROR);
  EXPECT_EQ(result.codeResult, 7u);
  EXPECT_EQ(prefix.ReadHostFile("args.out"), "C:\\My Desktop\\x\n;rm\n$(true)\n");
}

TEST_F(FileUtilitiesTest, RunProgramWithEmptyCommandLine) {
  RESULTCODES result{};
  EXPECT_EQ(RunProgram("   ", result), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(result.codeResult, static_cast<ULONG>(-1));
  EXPECT_EQ(RunProgram("C:\\NOPE.EXE", result), ERROR_FILE_NOT_FOUND);
}

}  // namespace

namespace {

TEST_F(FileUtilitiesTest, RestoreRefusesABlockLongerThanItsFile) {
  WriteFile("C:\\target", "");
  // cbList claims 64 bytes, the file holds 8.
  WriteFile("C:\\bad.DAT", std::string("\x40\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(RestoreExtendedAttributes("C:\\target", "C:\\bad.DAT"), ERROR_EA_LIST_INCONSISTENT);
  EXPECT_EQ(LongNameOf("C:\\target"), "");
}

}  // namespace
