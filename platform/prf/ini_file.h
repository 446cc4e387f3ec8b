// OS/2's binary INI layout and an in-memory profile. All numbers are
// little-endian, all offsets count from the start of the file:
//   header (20 bytes): 0xFFFFFFFF; offset of the first application record;
//     total file length; two zero words.
//   application record (20 bytes): offset of the next application (0 for
//     the last); offset of its first key (0 when none); a zero word; name
//     length with its zero byte, twice as 16-bit words; offset of the name.
//   key record (24 bytes): offset of the next key (0 for the last); a zero
//     word; name length (with zero byte) twice as 16-bit words; offset of
//     the name; value length twice as 16-bit words; offset of the value.
// ("Word" here is 32 bits: record fields sit at 0, 4, 8, 12/14, 16 for an
// application and 0, 4, 8/10, 12, 16/18, 20 for a key.) Where the two
// copies of a length differ, the first counts.
//
// Serialize writes, after the header, each application as its record and
// its name, followed by each of its keys as record, name and value; every
// block directly follows the one before (no padding), applications and keys
// in the profile's order. An empty profile is the bare header with the
// first-application offset equal to the file length (20), as OS/2 writes
// it; Parse takes that, a first offset of 0, and a 0-byte file as empty.
//
// Parse checks every offset and length against the file size, refuses a
// chain that returns to a record it has visited, and never reads outside
// the bytes it is given. Names are compared exactly (case matters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "name_positions.h"

namespace os2::prf {

using IniValue = std::vector<std::byte>;

inline constexpr std::size_t kMaxIniValue = 65535;  // a 16-bit length
inline constexpr std::size_t kMaxIniName = 65534;   // plus its zero byte

struct IniKey {
  std::string name;
  IniValue value;
};

struct IniApplication {
  std::string name;
  std::vector<IniKey> keys;
};

class IniFile {
 public:
  // Empty profile on success; on failure the reason in `why` and `out`
  // untouched.
  static bool Parse(std::span<const std::byte> bytes, IniFile& out, std::string* why = nullptr);
  // The file bytes; nullopt when the profile would outgrow 32-bit offsets.
  std::optional<std::vector<std::byte>> Serialize() const;

  bool Empty() const { return applications_.empty(); }
  const std::vector<IniApplication>& Applications() const { return applications_; }
  const IniApplication* FindApplication(std::string_view app) const;
  const IniValue* FindValue(std::string_view app, std::string_view key) const;

  // Replaces the value in place, or appends the key (and the application)
  // at the end. The caller keeps names and values within the limits above.
  void Set(std::string_view app, std::string_view key, IniValue value);
  // Removing an application's last key removes the application. Both
  // answer whether anything was there.
  bool DeleteKey(std::string_view app, std::string_view key);
  bool DeleteApplication(std::string_view app);

  // Name lists: each name ended by a zero byte, the list by one more.
  std::string ApplicationList() const;
  std::string KeyList(std::string_view app) const;  // "" when the app is missing

 private:
  std::optional<std::size_t> FindApplicationPosition(std::string_view app, std::uint32_t hash) const;
  std::optional<std::size_t> FindKeyPosition(std::size_t appPosition, std::string_view key, std::uint32_t hash) const;
  void RebuildIndex();
  void RebuildKeyIndex(std::size_t appPosition);

  std::vector<IniApplication> applications_;
  NamePositions appIndex_;
  std::vector<NamePositions> keyIndex_;  // parallel to applications_
};

}  // namespace os2::prf
