// OS/2's byte layouts of extended-attribute lists: FEA2LIST, GEA2LIST and
// the DENA2 entries of DosEnumAttribute.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "dos/ealist.h"
#include "dos/os2err.h"

using namespace os2::dos;

namespace {

Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(std::byte(v));
  return out;
}

std::vector<std::byte> Value(std::initializer_list<int> values) { return B(values); }

// Two attributes: one with the need-EA flag and a value that needs padding,
// one plain.
EaSet SmallSet() {
  return {Ea{FEA_NEEDEA, "AB", Value({1, 2, 3})}, Ea{0, "X", Value({0xFF})}};
}

const Bytes kSmallFea2List = B({
    32, 0, 0, 0,                                       // cbList
    16, 0, 0, 0, 0x80, 2, 3, 0, 'A', 'B', 0, 1, 2, 3, 0, 0,  // next, fEA, cbName, cbValue, name, value, pad
    0, 0, 0, 0, 0, 1, 1, 0, 'X', 0, 0xFF, 0,           // last entry: next 0
});

const Bytes kSmallGea2List = B({
    28, 0, 0, 0,
    8, 0, 0, 0, 2, 'A', 'B', 0,
    0, 0, 0, 0, 9, '.', 'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E', 0, 0,
});

bool SameSet(const EaSet& a, const EaSet& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].flags != b[i].flags || a[i].name != b[i].name || a[i].value != b[i].value) return false;
  return true;
}

TEST(Fea2List, EncodesTheExactOs2Layout) {
  EXPECT_EQ(EncodeFea2List(SmallSet()), kSmallFea2List);
  EXPECT_EQ(Fea2ListSize(SmallSet()), 32u);
  EXPECT_EQ(EncodeFea2List({}), B({4, 0, 0, 0}));
  EXPECT_EQ(Fea2ListSize({}), 4u);
}

TEST(Fea2List, DecodesWhatItEncodesWithEntryOffsets) {
  EaSet eas;
  std::vector<ULONG> offsets;
  ASSERT_EQ(DecodeFea2List(kSmallFea2List, eas, &offsets), NO_ERROR);
  EXPECT_TRUE(SameSet(eas, SmallSet()));
  EXPECT_EQ(offsets, (std::vector<ULONG>{4, 20}));
}

TEST(Fea2List, AcceptsBytesAfterTheLastEntryInsideCbList) {
  // A one-entry list sized as sizeof(FEA2LIST) + name + value - 1, the way
  // OS/2 programs commonly compute it: two bytes more than the entry needs.
  std::string text = "Long Folder";
  EaSet one = {Ea{0, ".LONGNAME", MakeAsciiEaValue(text)}};
  Bytes block = EncodeFea2List(one);
  ULONG cbList = static_cast<ULONG>(text.size() + 28);
  block.resize(cbList);
  block[0] = std::byte(cbList);
  EaSet eas;
  ASSERT_EQ(DecodeFea2List(block, eas), NO_ERROR);
  EXPECT_TRUE(SameSet(eas, one));
}

struct DamagedCase {
  const char* what;
  size_t at;  // byte to change, or SIZE_MAX to only cut the block
  int value;
  size_t keep;  // bytes of the block kept
};

TEST(Fea2List, RejectsDamagedBlocks) {
  const DamagedCase cases[] = {
      {"shorter than cbList itself", SIZE_MAX, 0, 3},
      {"cbList below 4", 0, 3, 32},
      {"cbList beyond the block", 0, 33, 32},
      {"cbList cuts the first entry's header", 0, 8, 32},
      {"cbList cuts the last entry's value", 0, 30, 32},
      {"next offset inside its own entry", 4, 12, 32},
      {"next offset past cbList", 4, 40, 32},
      {"next offset at the very end", 4, 28, 32},
      {"name longer than the block", 9, 200, 32},
      {"value longer than the block", 10, 100, 32},
      {"name without its zero byte", 14, 'C', 32},
      {"flags other than 0 or FEA_NEEDEA", 8, 0x40, 32},
      {"flags with FEA_NEEDEA and more", 8, 0x81, 32},
  };
  for (const auto& c : cases) {
    Bytes block = kSmallFea2List;
    if (c.at != SIZE_MAX) block[c.at] = std::byte(c.value);
    block.resize(c.keep);
    EaSet eas;
    EXPECT_EQ(DecodeFea2List(block, eas), ERROR_EA_LIST_INCONSISTENT) << c.what;
  }
}

TEST(Gea2List, EncodesTheExactOs2LayoutAndDecodesIt) {
  std::vector<std::string> names = {"AB", ".LONGNAME"};
  EXPECT_EQ(EncodeGea2List(names), kSmallGea2List);
  std::vector<std::string> decoded;
  std::vector<ULONG> offsets;
  ASSERT_EQ(DecodeGea2List(kSmallGea2List, decoded, &offsets), NO_ERROR);
  EXPECT_EQ(decoded, names);
  EXPECT_EQ(offsets, (std::vector<ULONG>{4, 12}));
}

TEST(Gea2List, RejectsDamagedBlocks) {
  const DamagedCase cases[] = {
      {"shorter than cbList itself", SIZE_MAX, 0, 2},
      {"cbList below 4", 0, 0, 28},
      {"cbList beyond the block", 0, 29, 28},
      {"cbList cuts an entry's header", 0, 8, 28},
      {"cbList cuts the last name", 0, 20, 28},
      {"next offset inside its own entry", 4, 4, 28},
      {"next offset past cbList", 4, 64, 28},
      {"next offset at the very end", 4, 24, 28},
      {"name longer than the block", 8, 40, 28},
      {"name without its zero byte", 11, 'C', 28},
  };
  for (const auto& c : cases) {
    Bytes block = kSmallGea2List;
    if (c.at != SIZE_MAX) block[c.at] = std::byte(c.value);
    block.resize(c.keep);
    std::vector<std::string> names;
    EXPECT_EQ(DecodeGea2List(block, names), ERROR_EA_LIST_INCONSISTENT) << c.what;
  }
}

TEST(Dena2, PacksNamesWithoutValuesAsFarAsTheyFit) {
  EaSet eas = SmallSet();
  const Bytes both = B({
      12, 0, 0, 0, 0x80, 2, 3, 0, 'A', 'B', 0, 0,
      0, 0, 0, 0, 0, 1, 1, 0, 'X', 0,
  });
  Bytes out(64, std::byte{0xEE});
  ASSERT_EQ(PackDena2Entries(eas, out), 2u);
  EXPECT_TRUE(std::equal(both.begin(), both.end(), out.begin()));

  // Room for the first entry only: it becomes the last one.
  Bytes small(21, std::byte{0xEE});
  ASSERT_EQ(PackDena2Entries(eas, small), 1u);
  EXPECT_EQ(small[0], std::byte{0});

  // The last entry needs no padding behind it.
  Bytes exact(both.size());
  EXPECT_EQ(PackDena2Entries(eas, exact), 2u);

  Bytes tiny(10);
  EXPECT_EQ(PackDena2Entries(eas, tiny), 0u);
}

TEST(EaSets, NamesCompareWithoutCaseAndEmptyValuesRemove) {
  EaSet eas = {Ea{0, ".TYPE", Value({1})}, Ea{0, ".LONGNAME", Value({2})}};
  SetEa(eas, Ea{FEA_NEEDEA, ".type", Value({3})});  // replaces in place
  SetEa(eas, Ea{0, ".LongName", {}});               // removes
  SetEa(eas, Ea{0, ".NEW", {}});                    // nothing to remove
  ASSERT_EQ(eas.size(), 1u);
  EXPECT_EQ(eas[0].name, ".type");
  EXPECT_EQ(eas[0].flags, FEA_NEEDEA);
  EXPECT_NE(FindEa(eas, ".TYPE"), nullptr);
}

TEST(EaSets, NameRules) {
  EXPECT_EQ(CheckEaName(".LONGNAME"), NO_ERROR);
  EXPECT_EQ(CheckEaName("WD.Archive Set 1"), NO_ERROR);
  EXPECT_EQ(CheckEaName(""), ERROR_INVALID_EA_NAME);
  EXPECT_EQ(CheckEaName(std::string(256, 'A')), ERROR_INVALID_EA_NAME);
  for (const char* bad : {"a*b", "a?b", "a\\b", "a:b", "a\tb", "a<b", "a,b"})
    EXPECT_EQ(CheckEaName(bad), ERROR_INVALID_EA_NAME) << bad;
}

}  // namespace
