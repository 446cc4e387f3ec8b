// The index of a folder's names by case-insensitive key (NameIndex).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dos/name_index.h"

using os2::dos::NameIndex;

namespace {

std::vector<std::string> Hosts(const NameIndex& index) {
  std::vector<std::string> hosts;
  index.ForEachHost([&](std::string_view host) { hosts.emplace_back(host); });
  return hosts;
}

TEST(NameIndexTest, AKeyKeepsItsFirstNameUntilPutAndLosesItOnlyToItsOwnRemoval) {
  NameIndex index;
  EXPECT_TRUE(index.Add("README.TXT", "readme.txt"));
  EXPECT_FALSE(index.Add("README.TXT", "ReadMe.txt"));
  EXPECT_TRUE(index.Add("00000001.DAT", "00000001.DAT"));
  EXPECT_EQ(index.Find("README.TXT"), "readme.txt");
  EXPECT_EQ(index.Find("readme.txt"), std::nullopt);  // keys come upper-cased

  index.RemoveIfHost("README.TXT", "ReadMe.txt");  // another spelling's removal
  EXPECT_EQ(index.Find("README.TXT"), "readme.txt");
  index.Put("README.TXT", "ReadMe.txt");
  EXPECT_EQ(index.Find("README.TXT"), "ReadMe.txt");
  index.RemoveIfHost("README.TXT", "ReadMe.txt");
  EXPECT_FALSE(index.Contains("README.TXT"));
  EXPECT_EQ(index.Size(), 1u);
  EXPECT_EQ(Hosts(index), std::vector<std::string>{"00000001.DAT"});

  index.Put("README.TXT", "README.TXT");
  EXPECT_EQ(Hosts(index), (std::vector<std::string>{"00000001.DAT", "README.TXT"}));
}

// A folder other stations keep filling and emptying: many names come and
// go, the table grows, fills with removed slots and sheds its dead records,
// and always answers as a plain map of the same changes does.
TEST(NameIndexTest, ManyNamesComingAndGoingAnswerAsAPlainMapDoes) {
  NameIndex index;
  std::map<std::string, std::string> model;
  std::mt19937 random(12345);
  auto keyOf = [](unsigned n) {
    char key[16];
    std::snprintf(key, sizeof key, "%08u.DAT", n);
    return std::string(key);
  };
  for (int step = 0; step < 200000; ++step) {
    const std::string key = keyOf(random() % 5000);
    const std::string host = random() % 4 == 0 ? key.substr(0, 8) + ".dat" : key;
    switch (random() % 4) {
      case 0:
        EXPECT_EQ(index.Add(key, host), model.emplace(key, host).second);
        break;
      case 1:
        index.Put(key, host);
        model[key] = host;
        break;
      default:
        index.RemoveIfHost(key, host);
        if (auto it = model.find(key); it != model.end() && it->second == host) model.erase(it);
        break;
    }
    if (step % 4999 == 0) {
      ASSERT_EQ(index.Size(), model.size()) << "step " << step;
      for (unsigned n = 0; n < 5000; ++n) {
        auto it = model.find(keyOf(n));
        ASSERT_EQ(index.Find(keyOf(n)), it == model.end() ? std::nullopt : std::optional<std::string_view>(it->second))
            << keyOf(n) << " at step " << step;
      }
    }
  }
  std::vector<std::string> hosts = Hosts(index), expected;
  for (const auto& [key, host] : model) expected.push_back(host);
  std::sort(hosts.begin(), hosts.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(hosts, expected);
}

}  // namespace
