// The build's distribution folder, the installer's source: every file of
// the tables is there under its OS/2 name, and the icon files are pictures
// the shell reads.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "install_tables.h"
#include "pm/image/icon_reader.h"

namespace wdsetup {
namespace {

namespace fs = std::filesystem;

std::vector<std::byte> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto* first = reinterpret_cast<const std::byte*>(text.data());
  return std::vector<std::byte>(first, first + text.size());
}

TEST(DistributionFolder, HoldsEveryFileOfTheTables) {
  for (const Component* component : {&kWorkplaceManager, &kObjectManager, &kObjectEditor, &kOnlineReference})
    for (const FileEntry& file : component->files) {
      const fs::path path = fs::path(WDSETUP_DIST) / file.name;
      EXPECT_TRUE(fs::is_regular_file(path)) << file.name;
      EXPECT_GT(fs::exists(path) ? fs::file_size(path) : 0, 0u) << file.name;
    }
}

// Each icon reads as a 32 x 32 picture with a shape (some of it
// transparent, most of it drawn), and no two show the same picture.
TEST(DistributionFolder, IconsReadAsDistinctPictures) {
  std::vector<os2::pm::IconPicture> seen;
  for (const char* name : {"WDDESK.ICO", "WPBACKUP.ICO", "WPRESET.ICO", "WPRESTOR.ICO", "DESKTOP.ICO", "WDOBJED.ICO"}) {
    SCOPED_TRACE(name);
    const std::optional<os2::pm::IconPicture> icon = os2::pm::ReadOs2Icon(Bytes(fs::path(WDSETUP_DIST) / name));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    std::size_t opaque = 0;
    for (std::uint32_t pixel : icon->argb) opaque += (pixel >> 24) != 0;
    EXPECT_GT(opaque, icon->argb.size() / 4);
    EXPECT_LT(opaque, icon->argb.size());
    for (const os2::pm::IconPicture& other : seen) EXPECT_NE(other.argb, icon->argb);
    seen.push_back(*icon);
  }
}

}  // namespace
}  // namespace wdsetup
