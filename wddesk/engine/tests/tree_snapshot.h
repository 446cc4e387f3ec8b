// What a backup and restore must carry of a tree, read through the layer
// as a program reads it: each file's bytes and attribute bits, and the
// attribute list of every file and directory.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backup_test_support.h"
#include "dos/dos.h"
#include "dos/ealist.h"
#include "engine/file_utilities.h"

namespace wddesk::test {

// The attributes of a file or directory as a program reads them.
inline os2::dos::EaSet EasOf(std::string_view path) {
  ULONG size = 0;
  os2::dos::EaSet eas;
  if (SaveExtendedAttributes(path, "C:\\EAS.TMP", size) != NO_ERROR || size == 0) return eas;
  const std::vector<std::byte> block = Bytes(ReadOs2File("C:\\EAS.TMP"));
  EXPECT_EQ(os2::dos::DecodeFea2List(block, eas), 0u);
  DosDelete("C:\\EAS.TMP");
  return eas;
}

inline std::string EaText(const os2::dos::EaSet& eas, std::string_view name) {
  const os2::dos::Ea* ea = os2::dos::FindEa(eas, name);
  if (!ea || ea->value.size() < 4) return "<none>";
  return std::string(reinterpret_cast<const char*>(ea->value.data()) + 4, ea->value.size() - 4);
}

inline os2::dos::Ea TextEa(std::string name, std::string_view text) {
  return os2::dos::Ea{0, std::move(name), os2::dos::MakeAsciiEaValue(text)};
}

// What a round trip must give back of one tree: each file's bytes and
// attribute bits, and the attribute list of every file and directory.
struct TreeItem {
  std::string contents;  // "<dir>" for a directory
  ULONG attributes = 0;
  os2::dos::EaSet eas;
  bool operator==(const TreeItem& other) const {
    if (contents != other.contents || attributes != other.attributes || eas.size() != other.eas.size()) return false;
    for (size_t i = 0; i < eas.size(); ++i)
      if (eas[i].name != other.eas[i].name || eas[i].value != other.eas[i].value) return false;
    return true;
  }
};

// Every item below `top`, by its path relative to it; directories' names as
// they are found, with the ".LONGNAME" a conversion wrote left out.
inline std::map<std::string, TreeItem> TreeOf(const std::string& top) {
  std::map<std::string, TreeItem> items;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    const std::string relative = pending.back();
    pending.pop_back();
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF3 found{};
    ULONG count = 1;
    const std::string pattern = top + relative + "\\*.*";
    APIRET rc = DosFindFirst(pattern, &dir, FILE_DIRECTORY | FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED,
                             &found, sizeof found, &count, FIL_STANDARD);
    for (; rc == 0; count = 1, rc = DosFindNext(dir, &found, sizeof found, &count)) {
      const std::string name = found.achName;
      if (name == "." || name == "..") continue;
      const std::string path = relative + "\\" + name;
      TreeItem item;
      const bool isDirectory = found.attrFile & FILE_DIRECTORY;
      item.contents = isDirectory ? "<dir>" : ReadOs2File(top + path);
      item.attributes = isDirectory ? 0 : found.attrFile;
      item.eas = EasOf(top + path);
      std::erase_if(item.eas, [](const os2::dos::Ea& ea) { return ea.name == ".LONGNAME"; });
      items[path] = std::move(item);
      if (isDirectory) pending.push_back(path);
    }
    if (dir != HDIR_CREATE) DosFindClose(dir);
  }
  return items;
}

}  // namespace wddesk::test
