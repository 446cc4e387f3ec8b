// Names outside ASCII: OS/2 names are in the machine's code page, host
// names UTF-8. A name is found whatever its case by the code page's own
// rules, is created under its UTF-8 form, and a host name with no form in
// the code page is invisible.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/paths.h"
#include "test_prefix.h"

using namespace os2::dos;
namespace fs = std::filesystem;

namespace {

// CP 850 bytes: ü 0x81, Ü 0x9A, é 0x82.
constexpr const char* kMullerLower = "M\x81ller.txt";
constexpr const char* kMullerUpper = "M\x9ALLER.TXT";

class CodePageNamesTest : public os2::test::PrefixTest {
 protected:
  std::vector<std::string> Listing(const std::string& pattern) {
    std::vector<std::string> names;
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 found{};
    ULONG count = 1;
    for (APIRET rc = DosFindFirst(pattern, &dir, FILE_NORMAL, &found, sizeof found, &count, FIL_STANDARD);
         rc == NO_ERROR && count == 1; rc = DosFindNext(dir, &found, sizeof found, &count))
      names.emplace_back(found.achName);
    DosFindClose(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(CodePageNamesTest, HostNamesAreFoundByTheirCodePageForm) {
  prefix.WriteHostFile("drives/C/Desktop/Müller.txt", "data");
  const struct {
    const char* path;
    bool found;
  } cases[] = {
      {"C:\\DESKTOP\\M\x9ALLER.TXT", true},   // upper case by CP 850's rules
      {"C:\\Desktop\\m\x81ller.TXT", true},
      {"C:\\Desktop\\MULLER.TXT", false},     // Ü is no U
      {"C:\\Desktop\\Müller.txt", false},      // UTF-8 bytes are other CP 850 letters
  };
  for (const auto& c : cases) {
    ResolvedPath resolved;
    ASSERT_EQ(ResolvePath(c.path, resolved), NO_ERROR) << c.path;
    EXPECT_EQ(resolved.exists, c.found) << c.path;
    if (!c.found) continue;
    EXPECT_EQ(resolved.host, prefix.DriveDir('C') / "Desktop" / "Müller.txt");
    EXPECT_EQ(resolved.Os2Path(), std::string("C:\\Desktop\\") + kMullerLower);
  }
  EXPECT_EQ(Listing("C:\\Desktop\\*"), std::vector<std::string>{kMullerLower});
  EXPECT_EQ(Listing("C:\\Desktop\\m\x9A*"), std::vector<std::string>{kMullerLower});
}

TEST_F(CodePageNamesTest, NewNamesGetTheirUtf8FormOnTheHost) {
  prefix.AddDrive('F', FileSystemType::FAT);
  fs::create_directories(prefix.DriveDir('C') / "Desktop");
  const struct {
    std::string path;
    fs::path host;
  } cases[] = {
      {std::string("C:\\Desktop\\") + kMullerLower, prefix.DriveDir('C') / "Desktop" / "Müller.txt"},
      {"C:\\Desktop\\Caf\x82", prefix.DriveDir('C') / "Desktop" / "Café"},
      {std::string("F:\\") + "m\x81ller.txt", prefix.DriveDir('F') / "MÜLLER.TXT"},  // FAT: upper case
  };
  for (const auto& c : cases) {
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(c.path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE),
              NO_ERROR)
        << c.path;
    DosClose(file);
    EXPECT_TRUE(fs::exists(c.host)) << c.host;
  }
  EXPECT_EQ(Listing("F:\\*"), std::vector<std::string>{kMullerUpper});
}

TEST_F(CodePageNamesTest, AHostNameWithNoFormInTheCodePageIsInvisible) {
  prefix.WriteHostFile("drives/C/Desktop/日本.txt", "x");
  prefix.WriteHostFile("drives/C/Desktop/€uro.txt", "x");  // CP 850 has no euro sign
  prefix.WriteHostFile("drives/C/Desktop/plain.txt", "x");
  EXPECT_EQ(Listing("C:\\Desktop\\*"), std::vector<std::string>{"plain.txt"});
  EXPECT_EQ(Os2PathOfHost(prefix.DriveDir('C') / "Desktop" / "日本.txt"), "");
  // On a machine set to a code page with the euro sign, it shows.
  prefix.Configure([](SystemConfig& config) { config.codepage = 858; });
  EXPECT_EQ(Listing("C:\\Desktop\\*"), (std::vector<std::string>{"plain.txt", "\xD5uro.txt"}));
}

}  // namespace
