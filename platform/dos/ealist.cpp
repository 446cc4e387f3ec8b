#include "ealist.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "os2err.h"

namespace os2::dos {

static ULONG Align4(ULONG n) { return (n + 3u) & ~3u; }

static void PutU32(std::span<std::byte> out, size_t at, ULONG v) {
  for (int i = 0; i < 4; ++i) out[at + i] = std::byte((v >> (8 * i)) & 0xFF);
}
static void PutU16(std::span<std::byte> out, size_t at, USHORT v) {
  out[at] = std::byte(v & 0xFF);
  out[at + 1] = std::byte(v >> 8);
}
static ULONG GetU32(std::span<const std::byte> in, size_t at) {
  ULONG v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<ULONG>(in[at + i]) << (8 * i);
  return v;
}
static USHORT GetU16(std::span<const std::byte> in, size_t at) {
  return static_cast<USHORT>(static_cast<USHORT>(in[at]) | (static_cast<USHORT>(in[at + 1]) << 8));
}

static ULONG Fea2EntrySize(const Ea& ea) {
  return 8 + static_cast<ULONG>(ea.name.size()) + 1 + static_cast<ULONG>(ea.value.size());
}

ULONG Fea2ListSize(const EaSet& eas) {
  ULONG size = 4;
  for (const Ea& ea : eas) size += Align4(Fea2EntrySize(ea));
  return size;
}

Bytes EncodeFea2List(const EaSet& eas) {
  Bytes out(Fea2ListSize(eas));
  PutU32(out, 0, static_cast<ULONG>(out.size()));
  size_t at = 4;
  for (size_t i = 0; i < eas.size(); ++i) {
    const Ea& ea = eas[i];
    ULONG size = Align4(Fea2EntrySize(ea));
    PutU32(out, at, i + 1 == eas.size() ? 0 : size);
    out[at + 4] = std::byte(ea.flags);
    out[at + 5] = std::byte(static_cast<BYTE>(ea.name.size()));
    PutU16(out, at + 6, static_cast<USHORT>(ea.value.size()));
    std::memcpy(out.data() + at + 8, ea.name.data(), ea.name.size());
    // out is zero-filled: the name's zero byte and the padding are there.
    if (!ea.value.empty())
      std::memcpy(out.data() + at + 8 + ea.name.size() + 1, ea.value.data(), ea.value.size());
    at += size;
  }
  return out;
}

// The part of `block` that its cbList covers, or empty when cbList is damaged.
static std::span<const std::byte> ListBody(std::span<const std::byte> block) {
  if (block.size() < 4) return {};
  ULONG total = GetU32(block, 0);
  if (total < 4 || total > block.size()) return {};
  return block.first(total);
}

// An entry of `entrySize` bytes at `at` links on by `next`: 0 ends the list,
// anything else must clear the entry and leave room for another one.
static bool NextOffsetFits(ULONG next, size_t entrySize, size_t at, size_t total) {
  return next == 0 || (next >= entrySize && next < total - at);
}

static bool ValidFeaFlags(BYTE flags) { return flags == 0 || flags == FEA_NEEDEA; }

APIRET DecodeFea2List(std::span<const std::byte> block, EaSet& eas, std::vector<ULONG>* entryOffsets) {
  eas.clear();
  if (entryOffsets) entryOffsets->clear();
  block = ListBody(block);
  if (block.empty()) return ERROR_EA_LIST_INCONSISTENT;
  const size_t total = block.size();
  size_t at = 4;
  while (at < total) {
    if (total - at < 9) return ERROR_EA_LIST_INCONSISTENT;
    ULONG next = GetU32(block, at);
    BYTE flags = static_cast<BYTE>(block[at + 4]);
    BYTE nameLength = static_cast<BYTE>(block[at + 5]);
    USHORT valueLength = GetU16(block, at + 6);
    size_t entrySize = 8 + size_t{nameLength} + 1 + valueLength;
    if (entrySize > total - at || !NextOffsetFits(next, entrySize, at, total)) return ERROR_EA_LIST_INCONSISTENT;
    if (block[at + 8 + nameLength] != std::byte{0} || !ValidFeaFlags(flags)) return ERROR_EA_LIST_INCONSISTENT;
    Ea ea;
    ea.flags = flags;
    ea.name.assign(reinterpret_cast<const char*>(block.data() + at + 8), nameLength);
    auto value = block.subspan(at + 8 + nameLength + 1, valueLength);
    ea.value.assign(value.begin(), value.end());
    eas.push_back(std::move(ea));
    if (entryOffsets) entryOffsets->push_back(static_cast<ULONG>(at));
    if (next == 0) break;
    at += next;
  }
  return NO_ERROR;
}

Bytes EncodeGea2List(const std::vector<std::string>& names) {
  ULONG size = 4;
  for (const auto& name : names) size += Align4(5 + static_cast<ULONG>(name.size()) + 1);
  Bytes out(size);
  PutU32(out, 0, size);
  size_t at = 4;
  for (size_t i = 0; i < names.size(); ++i) {
    ULONG entry = Align4(5 + static_cast<ULONG>(names[i].size()) + 1);
    PutU32(out, at, i + 1 == names.size() ? 0 : entry);
    out[at + 4] = std::byte(static_cast<BYTE>(names[i].size()));
    std::memcpy(out.data() + at + 5, names[i].data(), names[i].size());
    at += entry;
  }
  return out;
}

APIRET DecodeGea2List(std::span<const std::byte> block, std::vector<std::string>& names,
                      std::vector<ULONG>* entryOffsets) {
  names.clear();
  if (entryOffsets) entryOffsets->clear();
  block = ListBody(block);
  if (block.empty()) return ERROR_EA_LIST_INCONSISTENT;
  const size_t total = block.size();
  size_t at = 4;
  while (at < total) {
    if (total - at < 6) return ERROR_EA_LIST_INCONSISTENT;
    ULONG next = GetU32(block, at);
    BYTE nameLength = static_cast<BYTE>(block[at + 4]);
    size_t entrySize = 5 + size_t{nameLength} + 1;
    if (entrySize > total - at || !NextOffsetFits(next, entrySize, at, total)) return ERROR_EA_LIST_INCONSISTENT;
    if (block[at + 5 + nameLength] != std::byte{0}) return ERROR_EA_LIST_INCONSISTENT;
    names.emplace_back(reinterpret_cast<const char*>(block.data() + at + 5), nameLength);
    if (entryOffsets) entryOffsets->push_back(static_cast<ULONG>(at));
    if (next == 0) break;
    at += next;
  }
  return NO_ERROR;
}

ULONG PackDena2Entries(std::span<const Ea> eas, std::span<std::byte> out) {
  size_t at = 0, previous = 0;
  ULONG packed = 0;
  for (const Ea& ea : eas) {
    // The last entry needs no padding, so only its own bytes must fit.
    size_t size = 8 + ea.name.size() + 1;
    if (size > out.size() - at) break;
    if (packed > 0) PutU32(out, previous, static_cast<ULONG>(at - previous));
    PutU32(out, at, 0);
    out[at + 4] = std::byte(ea.flags);
    out[at + 5] = std::byte(static_cast<BYTE>(ea.name.size()));
    PutU16(out, at + 6, static_cast<USHORT>(ea.value.size()));
    std::memcpy(out.data() + at + 8, ea.name.data(), ea.name.size());
    // The zero byte and the padding up to the next entry, as far as they fit.
    size_t padded = std::min(out.size(), at + Align4(static_cast<ULONG>(size)));
    std::memset(out.data() + at + 8 + ea.name.size(), 0, padded - (at + 8 + ea.name.size()));
    previous = at;
    ++packed;
    at += Align4(static_cast<ULONG>(size));
    if (at > out.size()) break;
  }
  return packed;
}

APIRET CheckEaName(std::string_view name) {
  if (name.empty() || name.size() > 255) return ERROR_INVALID_EA_NAME;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::strchr("\\/:\"<>|*?,+=;[]", u) != nullptr) return ERROR_INVALID_EA_NAME;
  }
  return NO_ERROR;
}

static bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::toupper(x) != std::toupper(y)) return false;
  }
  return true;
}

const Ea* FindEa(const EaSet& eas, std::string_view name) {
  for (const Ea& ea : eas)
    if (SameName(ea.name, name)) return &ea;
  return nullptr;
}

void SetEa(EaSet& eas, Ea ea) {
  for (auto it = eas.begin(); it != eas.end(); ++it) {
    if (!SameName(it->name, ea.name)) continue;
    if (ea.value.empty())
      eas.erase(it);
    else
      *it = std::move(ea);
    return;
  }
  if (!ea.value.empty()) eas.push_back(std::move(ea));
}

std::vector<std::byte> MakeAsciiEaValue(std::string_view text) {
  std::vector<std::byte> value(4 + text.size());
  value[0] = std::byte(EAT_ASCII & 0xFF);
  value[1] = std::byte(EAT_ASCII >> 8);
  value[2] = std::byte(text.size() & 0xFF);
  value[3] = std::byte((text.size() >> 8) & 0xFF);
  std::memcpy(value.data() + 4, text.data(), text.size());
  return value;
}

}  // namespace os2::dos
