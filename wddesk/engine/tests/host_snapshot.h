// Every host file and directory below a folder with its contents, and a
// comparison that names each one deleted, changed or created: what shows
// any change a run made on an emulated machine (its drives, the layer's
// companions, the platform's state).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace wddesk::test {

using HostSnapshot = std::map<std::string, std::string>;

inline HostSnapshot TakeHostSnapshot(const std::filesystem::path& top) {
  HostSnapshot entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
    const std::string name = std::filesystem::relative(entry.path(), top).string();
    if (entry.is_directory()) {
      entries[name] = "<dir>";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    entries[name] = contents.str();
  }
  return entries;
}

inline void ExpectSameHostTree(const HostSnapshot& before, const HostSnapshot& after, const std::string& what) {
  for (const auto& [name, contents] : before) {
    auto found = after.find(name);
    if (found == after.end())
      ADD_FAILURE() << what << ": " << name << " was deleted";
    else if (found->second != contents)
      ADD_FAILURE() << what << ": " << name << " was changed";
  }
  for (const auto& [name, contents] : after)
    if (!before.count(name)) ADD_FAILURE() << what << ": " << name << " was created";
}

}  // namespace wddesk::test
