// Path rules of the emulated drives: case, FAT names, wildcards, current
// directories.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "dos/companion.h"
#include "dos/dos.h"
#include "dos/name_listing.h"
#include "dos/paths.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

class PathsTest : public os2::test::PrefixTest {};

TEST_F(PathsTest, ResolvesWithoutRegardToCaseAndKeepsTheHostCase) {
  fs::create_directories(prefix.DriveDir('C') / "OS2" / "Dll");
  ResolvedPath resolved;
  ASSERT_EQ(ResolvePath("c:\\os2\\DLL", resolved), NO_ERROR);
  EXPECT_TRUE(resolved.exists);
  EXPECT_TRUE(resolved.isDirectory);
  EXPECT_EQ(resolved.Os2Path(), "C:\\OS2\\Dll");
  EXPECT_EQ(resolved.host, prefix.DriveDir('C') / "OS2" / "Dll");
}

TEST_F(PathsTest, RootCompanionLiesInsideTheDriveFolder) {
  ResolvedPath root;
  ASSERT_EQ(ResolvePath("C:\\", root), NO_ERROR);
  EXPECT_TRUE(root.IsRoot());
  EXPECT_EQ(CompanionOf(root.host), prefix.DriveDir('C') / ":ea");
}

TEST_F(PathsTest, MissingLastComponentIsNoErrorButMissingDirectoryIs3) {
  ResolvedPath resolved;
  ASSERT_EQ(ResolvePath("C:\\New.txt", resolved), NO_ERROR);
  EXPECT_FALSE(resolved.exists);
  EXPECT_EQ(ResolvePath("C:\\NoDir\\New.txt", resolved), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(ResolvePath("Q:\\x", resolved), ERROR_INVALID_DRIVE);
}

TEST_F(PathsTest, HostNamesThatAreNoOs2NamesStayInvisible) {
  prefix.WriteHostFile("drives/C/a:b", "x");
  ResolvedPath resolved;
  EXPECT_EQ(ResolvePath("C:\\a:b", resolved), ERROR_INVALID_NAME);
}

struct NameCase {
  const char* name;
  FileSystemType type;
  APIRET expected;
};

TEST(NameRules, HpfsAndFat) {
  const NameCase cases[] = {
      {"Long Folder Name.text", FileSystemType::HPFS, NO_ERROR},
      {"a<b", FileSystemType::HPFS, ERROR_INVALID_NAME},
      {"a|b", FileSystemType::HPFS, ERROR_INVALID_NAME},
      {"a*b", FileSystemType::HPFS, ERROR_INVALID_NAME},
      {"README.TXT", FileSystemType::FAT, NO_ERROR},
      {"Long_Fol", FileSystemType::FAT, NO_ERROR},
      {"LONGFOLDER", FileSystemType::FAT, ERROR_FILENAME_EXCED_RANGE},
      {"A.TEXT", FileSystemType::FAT, ERROR_FILENAME_EXCED_RANGE},
      {"READ.ME.TXT", FileSystemType::FAT, ERROR_FILENAME_EXCED_RANGE},
      {"LONG FOL", FileSystemType::FAT, ERROR_INVALID_NAME},
      {"A+B", FileSystemType::FAT, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckName(c.name, c.type), c.expected) << c.name << " on " << FileSystemName(c.type);
}

TEST(Wildcards, MatchAsOs2Does) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},       {"*.*", "a.b", true},
      {"*", "a.b", true},            {"*.CTL", "R0000001.CTL", true},
      {"*.CTL", "R0000001.CMD", false}, {"R000000?.CTL", "R0000001.ctl", true},
      {"R000000?.CTL", "R0000012.CTL", false}, {"*.DAT", "00000001.DAT", true},
      {"?????.*", "abc", true},      {"a?c", "abc", true},
      {"a?c", "ac", false},          {"*.", "noext", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST_F(PathsTest, RelativePathsUseTheCurrentDirectoryOfTheirDrive) {
  fs::create_directories(prefix.DriveDir('C') / "OS2");
  ASSERT_EQ(DosSetCurrentDir("C:\\OS2"), NO_ERROR);
  std::string full;
  ASSERT_EQ(MakeFullPath("x.ini", full), NO_ERROR);
  EXPECT_EQ(full, "C:\\OS2\\x.ini");
  ASSERT_EQ(MakeFullPath("..\\CONFIG.SYS", full), NO_ERROR);
  EXPECT_EQ(full, "C:\\CONFIG.SYS");
  char buffer[CCHMAXPATH];
  ULONG length = sizeof buffer;
  ASSERT_EQ(DosQueryCurrentDir(0, buffer, &length), NO_ERROR);
  EXPECT_STREQ(buffer, "OS2");
}

TEST_F(PathsTest, FatDrivesStoreUpperCase) {
  prefix.AddDrive('D', FileSystemType::FAT);
  ResolvedPath resolved;
  ASSERT_EQ(ResolvePath("D:\\long_fol", resolved), NO_ERROR);
  EXPECT_EQ(resolved.host.filename(), "LONG_FOL");
  EXPECT_EQ(ResolvePath("D:\\Long Folder", resolved), ERROR_INVALID_NAME);
}

TEST_F(PathsTest, NotReadyDriveAnswers21) {
  prefix.Configure([](SystemConfig& config) { config.drives['C'].notReady = true; });
  ResolvedPath resolved;
  EXPECT_EQ(ResolvePath("C:\\x", resolved), ERROR_NOT_READY);
}

}  // namespace

namespace {

class ListingCacheTest : public os2::test::PrefixTest {
 protected:
  bool ExistsAs(const char* path, const char* expectedName) {
    ResolvedPath resolved;
    if (ResolvePath(path, resolved) != NO_ERROR || !resolved.exists) return false;
    return resolved.Name() == expectedName;
  }
  static void CreateThroughLayer(const char* path) {
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE),
              NO_ERROR);
    DosClose(file);
  }
};

// Lookups in another case come from a kept listing: it must follow the
// layer's own changes and notice the host's.
TEST_F(ListingCacheTest, CaseInsensitiveLookupsFollowEveryChange) {
  ASSERT_EQ(DosCreateDir("C:\\Big"), NO_ERROR);
  CreateThroughLayer("C:\\Big\\Alpha");
  EXPECT_TRUE(ExistsAs("C:\\BIG\\ALPHA", "Alpha"));

  prefix.WriteHostFile("drives/C/Big/Beta", "made on the host");
  struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (prefix.DriveDir('C') / "Big").c_str(), later, 0), 0);
  EXPECT_TRUE(ExistsAs("C:\\big\\BETA", "Beta"));

  CreateThroughLayer("C:\\Big\\Gamma");
  EXPECT_TRUE(ExistsAs("C:\\Big\\GAMMA", "Gamma"));
  ASSERT_EQ(DosMove("C:\\Big\\Gamma", "C:\\Big\\Delta"), NO_ERROR);
  EXPECT_FALSE(ExistsAs("C:\\Big\\GAMMA", "Gamma"));
  EXPECT_TRUE(ExistsAs("C:\\Big\\DELTA", "Delta"));
  ASSERT_EQ(DosDelete("C:\\Big\\delta"), NO_ERROR);
  EXPECT_FALSE(ExistsAs("C:\\Big\\DELTA", "Delta"));
}

// A note of the layer's own change must not make the listing adopt a change
// by someone else that it never read: here a name another process made
// before the layer deletes a file it names exactly (no lookup by listing).
TEST_F(ListingCacheTest, OwnChangeDoesNotHideAnEarlierForeignOne) {
  ASSERT_EQ(DosCreateDir("C:\\Big"), NO_ERROR);
  CreateThroughLayer("C:\\Big\\Alpha");
  CreateThroughLayer("C:\\Big\\Doomed");
  EXPECT_TRUE(ExistsAs("C:\\BIG\\ALPHA", "Alpha"));  // the listing is kept now

  prefix.WriteHostFile("drives/C/Big/Foreign", "made by another process");
  struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (prefix.DriveDir('C') / "Big").c_str(), later, 0), 0);

  ASSERT_EQ(DosDelete("C:\\Big\\Doomed"), NO_ERROR);
  EXPECT_TRUE(ExistsAs("C:\\Big\\FOREIGN", "Foreign"));
}

// A large folder another process keeps changing (an archive folder many
// stations share) is not listed again for every new name; a name the other
// process made in another case must still be found, and a name made
// meanwhile through the layer too.
TEST_F(ListingCacheTest, LargeFolderChangedElsewhereStillFindsOtherCases) {
  ASSERT_EQ(DosCreateDir("C:\\Shared"), NO_ERROR);
  for (int i = 0; i < 3000; ++i) prefix.WriteHostFile("drives/C/Shared/" + std::to_string(10000000 + i) + ".DAT", "");
  struct stat folder {};
  ASSERT_EQ(::stat((prefix.DriveDir('C') / "Shared").c_str(), &folder), 0);
  ASSERT_GE(folder.st_size, 64 * 1024) << "large enough not to be listed again";
  CreateThroughLayer("C:\\Shared\\R0000000.CTL");  // the listing is kept now
  EXPECT_TRUE(ExistsAs("C:\\Shared\\r0000000.ctl", "R0000000.CTL"));

  struct Case {
    const char* hostName;  // made by "another station"
    const char* asked;     // then asked for through the layer
  } cases[] = {{"00000005.dat", "C:\\Shared\\00000005.DAT"},
               {"r0000001.Ctl", "C:\\Shared\\R0000001.CTL"},
               {"Long Name Of Many Letters.txt", "C:\\Shared\\LONG NAME OF MANY LETTERS.TXT"}};
  std::time_t stamp = ::time(nullptr) + 5;
  for (const Case& c : cases) {
    prefix.WriteHostFile(std::string("drives/C/Shared/") + c.hostName, "from another station");
    // A stamp of its own for each change, as time goes on between them.
    struct timespec later[2] = {{0, UTIME_OMIT}, {++stamp, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (prefix.DriveDir('C') / "Shared").c_str(), later, 0), 0);
    ResolvedPath resolved;
    ASSERT_EQ(ResolvePath(c.asked, resolved), NO_ERROR) << c.asked;
    EXPECT_TRUE(resolved.exists) << c.asked;
    EXPECT_EQ(resolved.Name(), c.hostName);
  }
  CreateThroughLayer("C:\\Shared\\00000006.DAT");
  EXPECT_TRUE(ExistsAs("C:\\Shared\\00000006.dat", "00000006.DAT"));
  EXPECT_TRUE(ExistsAs("C:\\Shared\\00000005.DAT", "00000005.dat"));
}

// Once a large folder's listing is watched, every change made there
// without the layer (by other processes: on the host here) shows at the
// next lookup, in any case, with no new stamp on the folder to tell of it:
// names made, removed, and renamed.
TEST_F(ListingCacheTest, WatchedLargeFolderFollowsChangesMadeElsewhere) {
  ASSERT_EQ(DosCreateDir("C:\\Shared"), NO_ERROR);
  for (int i = 0; i < 3000; ++i) prefix.WriteHostFile("drives/C/Shared/" + std::to_string(10000000 + i) + ".DAT", "");
  CreateThroughLayer("C:\\Shared\\00000001.DAT");  // the listing is watched now
  const fs::path shared = prefix.DriveDir('C') / "Shared";
  auto isNew = [](const char* path) {
    ResolvedPath resolved;
    return ResolvePath(path, resolved) == NO_ERROR && !resolved.exists;
  };

  prefix.WriteHostFile("drives/C/Shared/00000002.dat", "");
  EXPECT_TRUE(ExistsAs("C:\\Shared\\00000002.DAT", "00000002.dat"));
  fs::rename(shared / "00000002.dat", shared / "00000003.dAt");
  EXPECT_TRUE(isNew("C:\\Shared\\00000002.DAT"));
  EXPECT_TRUE(ExistsAs("C:\\Shared\\00000003.DAT", "00000003.dAt"));
  fs::remove(shared / "00000003.dAt");
  EXPECT_TRUE(isNew("C:\\Shared\\00000003.DAT"));
  fs::remove(shared / "10000007.DAT");
  prefix.WriteHostFile("drives/C/Shared/10000007.dat", "");
  EXPECT_TRUE(ExistsAs("C:\\Shared\\10000007.DAT", "10000007.dat"));

  // A names-only search takes the watched listing too: files only, as they are now.
  fs::create_directory(shared / "00000009.DAT");
  prefix.WriteHostFile("drives/C/Shared/00000008.DAT", "");
  std::vector<std::string> names;
  ASSERT_EQ(ListFileNames("C:\\Shared\\0000000?.DAT", names), NO_ERROR);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"00000001.DAT", "00000008.DAT"}));
  ASSERT_EQ(ListFileNames("C:\\Shared\\*.*", names), NO_ERROR);
  EXPECT_EQ(names.size(), 3000u + 2);

  // And so does the check of a name for a new file: taken in another case,
  // or free with a companion left behind.
  ResolvedPath folder;
  ASSERT_EQ(ResolvePath("C:\\Shared", folder), NO_ERROR);
  NewName free;
  EXPECT_EQ(CheckNewName(folder, "00000008.dat", free), ERROR_OPEN_FAILED);
  prefix.WriteHostFile("drives/C/Shared/00000004.DAT:ea", "");
  ASSERT_EQ(CheckNewName(folder, "00000004.DAT", free), NO_ERROR);
  EXPECT_TRUE(free.companionLeft);
  ASSERT_EQ(CheckNewName(folder, "00000005.DAT", free), NO_ERROR);
  EXPECT_FALSE(free.companionLeft);
}

// A watch follows its folder when a folder above it is renamed: the path
// then names another folder, and the listing must not answer for it.
TEST_F(ListingCacheTest, WatchedListingDoesNotAnswerForAnotherFolderAtItsPath) {
  ASSERT_EQ(DosCreateDir("C:\\Top"), NO_ERROR);
  ASSERT_EQ(DosCreateDir("C:\\Top\\Shared"), NO_ERROR);
  for (int i = 0; i < 3000; ++i)
    prefix.WriteHostFile("drives/C/Top/Shared/" + std::to_string(10000000 + i) + ".DAT", "");
  CreateThroughLayer("C:\\Top\\Shared\\00000001.DAT");  // the listing is watched now
  const fs::path drive = prefix.DriveDir('C');
  fs::rename(drive / "Top", drive / "Moved");
  fs::create_directories(drive / "Top" / "Shared");
  prefix.WriteHostFile("drives/C/Top/Shared/x.dat", "");

  EXPECT_TRUE(ExistsAs("C:\\Top\\Shared\\X.DAT", "x.dat"));
  ResolvedPath resolved;
  ASSERT_EQ(ResolvePath("C:\\Top\\Shared\\10000001.DAT", resolved), NO_ERROR);
  EXPECT_FALSE(resolved.exists);
}

// An entry of a resolved folder as the folder's listing has it: found in
// any case, new names where a resolve would put them, and what only a
// resolve can answer left to it.
TEST_F(ListingCacheTest, EntryOfAFolderAnswersAsResolvePathDoes) {
  ASSERT_EQ(DosCreateDir("C:\\Box"), NO_ERROR);
  CreateThroughLayer("C:\\Box\\Alpha.txt");
  ASSERT_EQ(DosCreateDir("C:\\Box\\Sub"), NO_ERROR);
  prefix.WriteHostFile("drives/C/Box/Made Elsewhere", "by the host");
  struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (prefix.DriveDir('C') / "Box").c_str(), later, 0), 0);
  ResolvedPath box;
  ASSERT_EQ(ResolvePath("C:\\Box", box), NO_ERROR);

  struct Case {
    const char* name;
    APIRET rc;
    bool exists;
    bool isDirectory;
    const char* hostName;  // where it is, or would be made
  } cases[] = {{"ALPHA.TXT", NO_ERROR, true, false, "Alpha.txt"},
               {"made elsewhere", NO_ERROR, true, false, "Made Elsewhere"},
               {"sub", NO_ERROR, true, true, "Sub"},
               {"New One.txt", NO_ERROR, false, false, "New One.txt"},
               {"a:b", ERROR_INVALID_NAME, false, false, ""},
               {"..", ERROR_NOT_SUPPORTED, false, false, ""},
               {"M\xfcller", ERROR_NOT_SUPPORTED, false, false, ""}};
  for (const Case& c : cases) {
    ResolvedPath entry;
    ASSERT_EQ(EntryOf(box, c.name, entry), c.rc) << c.name;
    if (c.rc != NO_ERROR) continue;
    EXPECT_EQ(entry.exists, c.exists) << c.name;
    EXPECT_EQ(entry.isDirectory, c.isDirectory) << c.name;
    EXPECT_EQ(entry.host, prefix.DriveDir('C') / "Box" / c.hostName) << c.name;
    ResolvedPath resolved;
    ASSERT_EQ(ResolvePath(std::string("C:\\Box\\") + c.name, resolved), NO_ERROR) << c.name;
    EXPECT_EQ(entry.Os2Path(), resolved.Os2Path()) << c.name;
  }

  ASSERT_EQ(DosDeleteDir("C:\\Box\\Sub"), NO_ERROR);
  ResolvedPath gone;
  EXPECT_EQ(EntryOf(box, "Sub", gone), NO_ERROR);
  EXPECT_FALSE(gone.exists) << "the listing follows the layer's own change";
  ASSERT_EQ(DosDelete("C:\\Box\\Alpha.txt"), NO_ERROR);
  ASSERT_EQ(DosDelete("C:\\Box\\Made Elsewhere"), NO_ERROR);
  ASSERT_EQ(DosDeleteDir("C:\\Box"), NO_ERROR);
  EXPECT_EQ(EntryOf(box, "x", gone), ERROR_PATH_NOT_FOUND);
}

}  // namespace
