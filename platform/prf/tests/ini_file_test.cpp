// The binary INI layout: exact bytes written, hand-made files read, damaged
// files refused.
#include "prf/ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ini_bytes.h"

namespace os2::prf {
namespace {

using test::Bytes;
using test::SmallProfileBytes;

// Copies the characters one by one and adds no terminating zero. A test that wants a zero byte in
// the value passes a string_view with an explicit length, since a bare literal ends at its first
// zero. Profiles set up from such values are compared with images that Bytes builds offset by
// offset: Serialize must give the image, and Parse of an image must give the values back.
IniValue ValueOf(std::string_view text) {
  IniValue value;
  for (char c : text) value.push_back(static_cast<std::byte>(c));
  return value;
}

// The same entries as SmallProfileBytes, set in the order its records stand in, because the order
// of first Set calls decides the order in the file.
IniFile SmallProfile() {
  IniFile ini;
  ini.Set("App", "K1", ValueOf("\x01\x02"));
  // A value of no bytes, which is still a key: it has a record and a name but takes no room for
  // data.
  ini.Set("App", "K2", {});
  ini.Set("B", "x", ValueOf(std::string_view("yz\0", 3)));
  return ini;
}

TEST(IniFileTest, WritesTheLayoutByteForByte) {
  auto bytes = SmallProfile().Serialize();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, SmallProfileBytes().Get());
}

TEST(IniFileTest, EmptyProfileIsTheBareHeader) {
  auto bytes = IniFile().Serialize();
  ASSERT_TRUE(bytes);
  // The first application's offset, 20, equals the length, so there is no record to read.
  EXPECT_EQ(*bytes, Bytes(20).Dword(0, 0xFFFFFFFF).Dword(4, 20).Dword(8, 20).Get());
  // Three forms read as an empty profile: no bytes at all, the header just written, and a header
  // whose first application offset is 0.
  for (const auto& empty : {std::vector<std::byte>{}, *bytes,
                            Bytes(20).Dword(0, 0xFFFFFFFF).Dword(8, 20).Get()}) {
    IniFile ini;
    // A successful Parse must replace what the target held, not add to it.
    ini.Set("stale", "k", {});
    ASSERT_TRUE(IniFile::Parse(empty, ini));
    EXPECT_TRUE(ini.Empty());
  }
}

// Records after their names, keys stored back to front, a gap of junk:
// only the offsets decide.
TEST(IniFileTest, ReadsAFileLaidOutDifferently) {
  Bytes b(200);
  b.Dword(0, 0xFFFFFFFF).Dword(4, 120).Dword(8, 200);
  // "Second" is a name that no record points to, so it must not show up as an application.
  b.Text(20, "Second").Text(27, "First").Text(33, "one").Text(37, "two").Raw(41, "AAAA").Raw(45, "BB");
  b.Raw(47, "junk junk junk");
  // application "First" at 120 with keys "one" (at 172) then "two" (at 148)
  b.Dword(120, 0).Dword(124, 172).Word(132, 6).Word(134, 6).Dword(136, 27);
  // The chain runs 172, then 148, then 0 for the end, so "one" is listed first although its record
  // lies later in the file.
  b.Dword(172, 148).Word(180, 4).Word(182, 4).Dword(184, 33).Word(188, 4).Word(190, 4).Dword(192, 41);
  b.Dword(148, 0).Word(156, 4).Word(158, 4).Dword(160, 37).Word(164, 2).Word(166, 2).Dword(168, 45);
  IniFile ini;
  std::string why;
  ASSERT_TRUE(IniFile::Parse(b.Get(), ini, &why)) << why;
  ASSERT_EQ(ini.Applications().size(), 1u);
  // The explicit length counts both zeros: five letters, the zero that ends the name and the one
  // that ends the list.
  EXPECT_EQ(ini.ApplicationList(), std::string("First\0\0", 7));
  EXPECT_EQ(ini.KeyList("First"), std::string("one\0two\0\0", 9));
  EXPECT_EQ(*ini.FindValue("First", "one"), ValueOf("AAAA"));
  EXPECT_EQ(*ini.FindValue("First", "two"), ValueOf("BB"));
}

struct Damage {
  const char* what;
  std::vector<std::byte> bytes;
};

// Shortens the image but leaves its length field at 151, so a case that wants a matching length
// must set it itself.
std::vector<std::byte> Cut(std::size_t size) {
  auto bytes = SmallProfileBytes().Get();
  bytes.resize(size);
  return bytes;
}

// A fresh copy for each case, so that one piece of damage is tested at a time.
Bytes Changed() { return SmallProfileBytes(); }

TEST(IniFileTest, RefusesDamagedFiles) {
  // The offsets come from SmallProfileBytes. Cut to 130 with the length set to match, the file
  // passes a length check, but the key record at 122 needs 24 bytes and would end at 146. An
  // application record at 140 would end at 160, past 151. Byte 43 is the zero that ends "App". The
  // loops lead from the second record back to the first, 73 to 44 and 100 to 20, where a reader
  // that only follows offsets would never stop.
  const Damage cases[] = {
      {"truncated header", Cut(19)},
      {"no signature", Changed().Dword(0, 0x12345678).Get()},
      {"truncated after the header (length says more)", Cut(120)},
      {"truncated with a matching length", Bytes(Cut(130)).Dword(8, 130).Get()},
      {"first application beyond the end", Changed().Dword(4, 1000).Get()},
      {"first application inside the header", Changed().Dword(4, 8).Get()},
      {"application record across the end", Changed().Dword(4, 140).Get()},
      {"application name beyond the end", Changed().Dword(20 + 16, 1000).Get()},
      {"application name length past the end", Changed().Word(20 + 12, 0xFFFF).Get()},
      {"name without its zero byte", Changed().Raw(43, "X").Get()},
      {"name of length 0", Changed().Word(44 + 8, 0).Get()},
      {"key record beyond the end", Changed().Dword(24, 5000).Get()},
      {"key name beyond the end", Changed().Dword(44 + 12, 0xFFFFFFF0).Get()},
      {"value length past the end", Changed().Word(44 + 16, 0xFFFF).Get()},
      {"value offset beyond the end", Changed().Dword(44 + 20, 151).Get()},
      {"key chain loops", Changed().Dword(73, 44).Get()},
      {"key chain points at itself", Changed().Dword(73, 73).Get()},
      {"application chain loops", Changed().Dword(100, 20).Get()},
  };
  for (const Damage& damage : cases) {
    // Filled anew for each case, so the count of two applications below shows that a refused file
    // left the target alone.
    IniFile ini = SmallProfile();
    std::string why;
    EXPECT_FALSE(IniFile::Parse(damage.bytes, ini, &why)) << damage.what;
    EXPECT_FALSE(why.empty()) << damage.what;
    EXPECT_EQ(ini.Applications().size(), 2u) << damage.what << ": the target was changed";
  }
}

TEST(IniFileTest, RoundTripKeepsBinaryValuesEmptyStringsAndOrder) {
  IniFile ini;
  IniValue binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<std::byte>(i));
  // Zeta goes in before Alpha, so a listing sorted by name would fail the order checks.
  ini.Set("Zeta", "bin", binary);
  ini.Set("Alpha", "empty string", ValueOf(std::string_view("\0", 1)));
  ini.Set("Alpha", "no bytes", {});
  // The layout keeps a value's length in two-byte fields; a value of kMaxIniValue bytes must come
  // back uncut.
  ini.Set("Zeta", "big", IniValue(kMaxIniValue, std::byte{0x5A}));
  ini.Set("Zeta", "bin", ValueOf("replaced"));  // stays first
  IniFile back;
  ASSERT_TRUE(IniFile::Parse(*ini.Serialize(), back));
  EXPECT_EQ(back.ApplicationList(), std::string("Zeta\0Alpha\0\0", 12));
  EXPECT_EQ(back.KeyList("Zeta"), std::string("bin\0big\0\0", 9));
  EXPECT_EQ(*back.FindValue("Zeta", "bin"), ValueOf("replaced"));
  EXPECT_EQ(back.FindValue("Zeta", "big")->size(), kMaxIniValue);
  // An empty string is one zero byte and differs from a value of no bytes; the file must keep the
  // two apart.
  EXPECT_EQ(*back.FindValue("Alpha", "empty string"), ValueOf(std::string_view("\0", 1)));
  EXPECT_TRUE(back.FindValue("Alpha", "no bytes")->empty());
  EXPECT_EQ(*back.Serialize(), *ini.Serialize());
}

TEST(IniFileTest, DeletingTheLastKeyRemovesTheApplication) {
  IniFile ini = SmallProfile();
  EXPECT_TRUE(ini.DeleteKey("App", "K1"));
  EXPECT_FALSE(ini.DeleteKey("App", "K1"));
  EXPECT_EQ(ini.KeyList("App"), std::string("K2\0\0", 4));
  EXPECT_TRUE(ini.DeleteKey("App", "K2"));
  // With its last key gone the application is gone too, not left as an empty entry in the list.
  EXPECT_EQ(ini.FindApplication("App"), nullptr);
  EXPECT_EQ(ini.ApplicationList(), std::string("B\0\0", 3));
  EXPECT_TRUE(ini.DeleteApplication("B"));
  EXPECT_TRUE(ini.Empty());
  // Setting a key under a removed application starts it afresh; K1 and K2 must not come back.
  ini.Set("App", "again", {});
  EXPECT_EQ(ini.KeyList("App"), std::string("again\0\0", 7));
}

// Random sets and deletions across many applications and keys, checked
// against a plain map after every step: what is found, and the order
// names are listed in.
TEST(IniFileTest, ManyKeysAreFoundAsAPlainMapFindsThem) {
  IniFile ini;
  // Vectors of pairs rather than std::map, because the listing order is checked too and a map
  // would sort the names.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, IniValue>>>> expected;
  auto named = [](auto& entries, const std::string& name) {
    return std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == name; });
  };
  // A fixed seed makes each run take the same steps, so the step number in a failure message is
  // enough to find it again.
  unsigned seed = 7;
  auto next = [&seed](unsigned below) {
    // Unsigned arithmetic wraps by definition. The upper bits are used because the low bits of
    // such a generator repeat quickly. From seed 7, with a 32-bit unsigned, the first state is
    // 3429651764, shifted 52332, and modulo 40 that gives "App 12".
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % below;
  };
  for (int step = 0; step < 20000; ++step) {
    const std::string app = "App " + std::to_string(next(40));
    const std::string key = "Key " + std::to_string(next(300));
    auto a = named(expected, app);
    // Of ten draws, 0 to 6 set a value, 7 and 8 delete a key, and 9 deletes the whole application.
    const unsigned what = next(10);
    if (what < 7) {
      const IniValue value = ValueOf(std::to_string(step));
      ini.Set(app, key, value);
      // The insertion may move the vector's storage, so the iterator is taken from its result.
      if (a == expected.end()) a = expected.insert(expected.end(), {app, {}});
      auto k = named(a->second, key);
      if (k == a->second.end())
        a->second.emplace_back(key, value);
      else
        k->second = value;
    } else if (what < 9) {
      bool there = false;
      if (a != expected.end()) {
        auto k = named(a->second, key);
        there = k != a->second.end();
        if (there) a->second.erase(k);
        // Mirrors DeleteKey, which drops an application with its last key. This leaves the
        // iterator invalid, so it must not be used again in this step.
        if (a->second.empty()) expected.erase(a);
      }
      ASSERT_EQ(ini.DeleteKey(app, key), there) << step;
    } else {
      ASSERT_EQ(ini.DeleteApplication(app), a != expected.end()) << step;
      if (a != expected.end()) expected.erase(a);
    }
    // Looked up again, because the insertion or erasure above may have made the earlier iterator
    // invalid.
    const auto probe = named(expected, app);
    const IniValue* found = ini.FindValue(app, key);
    if (probe == expected.end()) {
      ASSERT_EQ(found, nullptr) << step;
      continue;
    }
    auto k = named(probe->second, key);
    if (k == probe->second.end())
      ASSERT_EQ(found, nullptr) << step;
    else
      ASSERT_TRUE(found && *found == k->second) << step;
  }
  // The steps probed one key each; now every remaining entry is compared, and the lists are
  // rebuilt with a zero after each name and one more at the end.
  std::string apps;
  for (const auto& [app, keys] : expected) {
    apps.append(app).push_back('\0');
    std::string list;
    for (const auto& [key, value] : keys) {
      list.append(key).push_back('\0');
      ASSERT_TRUE(ini.FindValue(app, key) && *ini.FindValue(app, key) == value) << app << "/" << key;
    }
    list.push_back('\0');
    EXPECT_EQ(ini.KeyList(app), list) << app;
  }
  apps.push_back('\0');
  EXPECT_EQ(ini.ApplicationList(), apps);
}

}  // namespace
}  // namespace os2::prf
