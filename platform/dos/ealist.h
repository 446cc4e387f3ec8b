// Extended attributes and OS/2's byte layouts for them. All numbers are
// little-endian; entries are aligned to 4 bytes.
//   FEA2LIST: ULONG cbList (the whole block); entries of
//     ULONG oNextEntryOffset (0 in the last), BYTE fEA, BYTE cbName,
//     USHORT cbValue, the name and its zero byte, the value.
//   GEA2LIST: ULONG cbList; entries of ULONG oNextEntryOffset, BYTE cbName,
//     the name and its zero byte.
//   DENA2 (DosEnumAttribute): laid out as an FEA2 entry without the value
//     (cbValue still tells the value's length).
// Parsers check every offset and length against the block and reject a
// damaged block with ERROR_EA_LIST_INCONSISTENT (255): a cbList shorter than
// 4 or longer than the block, an entry running past cbList, an
// oNextEntryOffset shorter than its entry or pointing at or past the end, a
// name without its zero byte, and (FEA2) a flags byte other than 0 and
// FEA_NEEDEA. Bytes after the last entry but inside cbList are ignored.
// Names are not checked by the parsers: that is CheckEaName's job (254).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os2def.h"

namespace os2::dos {

inline constexpr BYTE FEA_NEEDEA = 0x80;
inline constexpr ULONG MAX_EA_LIST_SIZE = 65536;  // per file or directory
// EA value types (the first 16-bit word of a value).
inline constexpr USHORT EAT_BINARY = 0xFFFE;
inline constexpr USHORT EAT_ASCII = 0xFFFD;
inline constexpr USHORT EAT_BITMAP = 0xFFFB;
inline constexpr USHORT EAT_METAFILE = 0xFFFA;
inline constexpr USHORT EAT_ICON = 0xFFF9;
inline constexpr USHORT EAT_EA = 0xFFEE;
inline constexpr USHORT EAT_MVMT = 0xFFDF;
inline constexpr USHORT EAT_MVST = 0xFFDE;
inline constexpr USHORT EAT_ASN1 = 0xFFDD;

struct Ea {
  BYTE flags = 0;
  std::string name;
  std::vector<std::byte> value;
};
using EaSet = std::vector<Ea>;  // in the order they were set

using Bytes = std::vector<std::byte>;

// Size of the FEA2LIST block EncodeFea2List makes (4 for no attributes).
ULONG Fea2ListSize(const EaSet& eas);
Bytes EncodeFea2List(const EaSet& eas);
// `entryOffsets`, when given, receives each entry's offset from the start of
// the block (what EAOP2.oError reports for a bad entry).
APIRET DecodeFea2List(std::span<const std::byte> block, EaSet& eas,
                      std::vector<ULONG>* entryOffsets = nullptr);

Bytes EncodeGea2List(const std::vector<std::string>& names);
APIRET DecodeGea2List(std::span<const std::byte> block, std::vector<std::string>& names,
                      std::vector<ULONG>* entryOffsets = nullptr);

// Packs DENA2 entries for `eas` into `out` as long as they fit and returns
// how many were packed; the last packed entry gets oNextEntryOffset 0.
ULONG PackDena2Entries(std::span<const Ea> eas, std::span<std::byte> out);

// 0 or ERROR_INVALID_EA_NAME: 1..255 characters, none below blank and none of
// the characters OS/2 forbids in names.
APIRET CheckEaName(std::string_view name);

// Finds an attribute by name, case ignored.
const Ea* FindEa(const EaSet& eas, std::string_view name);
// Sets (replaces in place, or appends) or, for an empty value, removes.
void SetEa(EaSet& eas, Ea ea);

// An EAT_ASCII value: type word, 16-bit length, the text.
std::vector<std::byte> MakeAsciiEaValue(std::string_view text);

}  // namespace os2::dos
