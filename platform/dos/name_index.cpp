/*
 * Maps each key to one host name through an open-addressing hash table with linear probing. A slot
 * holds a record's number, the record holds offsets into one shared text buffer, so a name costs
 * no allocation of its own. Lookups go through FindSlot; Add and Put change the table through
 * Insert and Remove. Removal only marks the slot and the record, and Rebuild later clears the
 * marks and, once enough records are dead, their text. Slot numbers and offsets hold only until
 * the next Rebuild.
 */
#include "name_index.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace os2::dos {

std::uint32_t NameIndex::Hash(std::string_view key) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
}

void NameIndex::Reserve(size_t names) {
  records_.reserve(names);
  text_.reserve(names * 16);
  GrowFor(names);
}

std::uint32_t NameIndex::Append(std::string_view text) {
  const auto at = static_cast<std::uint32_t>(text_.size());
  text_.append(text);
  return at;
}

// Slot counts are powers of two, so the mask wraps the probe: with 16 slots, hash 0x2F starts at
// slot 15 and goes on to 0. A removed slot is passed over, as the key may lie behind it; only an
// empty one ends the search.
size_t NameIndex::FindSlot(std::string_view key, std::uint32_t hash) const {
  if (slots_.empty()) return kNone;
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t value = slots_[slot];
    if (value == kEmpty) return kNone;
    if (value == kRemoved) continue;
    const Record& record = records_[value - kFirstRecord];
    if (record.hash == hash && Text(record.keyAt, record.keySize) == key) return slot;
  }
}

// Keeps at most half the slots taken (removed ones count until a rebuild),
// so that a look ends at an empty slot soon.
void NameIndex::GrowFor(size_t names) {
  const size_t taken = names + removedSlots_;
  if (2 * taken < slots_.size()) return;
  // Sized by names alone, since a rebuild drops the removed marks: with 16 slots, 8 names give 32,
  // but 5 names and 3 removed give 16 again.
  Rebuild(std::bit_ceil(std::max<size_t>(16, 2 * names + 1)));
}

// New slots for the live records; with as many removed as live, their
// records and text go too.
void NameIndex::Rebuild(size_t slots) {
  if (deadRecords_ > 0 && deadRecords_ >= live_) {
    std::string text;
    std::vector<Record> records;
    records.reserve(live_);
    for (const Record& record : records_) {
      if (!record.live) continue;
      Record moved = record;
      moved.keyAt = static_cast<std::uint32_t>(text.size());
      text.append(Text(record.keyAt, record.keySize));
      // A host name that shares its key's text goes on sharing it.
      if (record.hostAt == record.keyAt) {
        moved.hostAt = moved.keyAt;
      } else {
        moved.hostAt = static_cast<std::uint32_t>(text.size());
        text.append(Text(record.hostAt, record.hostSize));
      }
      records.push_back(moved);
    }
    text_ = std::move(text);
    records_ = std::move(records);
    deadRecords_ = 0;
  }
  // Compaction renumbers records, so the slots are refilled from the stored hashes afterwards.
  removedSlots_ = 0;
  slots_.assign(slots, kEmpty);
  const size_t mask = slots - 1;
  for (size_t number = 0; number < records_.size(); ++number) {
    if (!records_[number].live) continue;
    size_t slot = records_[number].hash & mask;
    while (slots_[slot] != kEmpty) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(kFirstRecord + number);
  }
}

// The key must be absent and both names must pass FitsRecord, as sizes are kept in one byte.
// Growing comes first, because it may replace the slots.
void NameIndex::Insert(std::string_view key, std::string_view host, std::uint32_t hash) {
  GrowFor(live_ + 1);
  Record record;
  record.keyAt = Append(key);
  record.hostAt = host == key ? record.keyAt : Append(host);
  record.keySize = static_cast<std::uint8_t>(key.size());
  record.hostSize = static_cast<std::uint8_t>(host.size());
  record.hash = hash;
  record.live = true;
  const size_t mask = slots_.size() - 1;
  size_t slot = hash & mask;
  while (slots_[slot] != kEmpty && slots_[slot] != kRemoved) slot = (slot + 1) & mask;
  if (slots_[slot] == kRemoved) --removedSlots_;
  slots_[slot] = static_cast<std::uint32_t>(kFirstRecord + records_.size());
  records_.push_back(record);
  ++live_;
}

// No host name is longer: a longer one is never there to be listed.
static bool FitsRecord(std::string_view key, std::string_view host) { return key.size() <= 255 && host.size() <= 255; }

// The first host name for a key wins; Put lets the last one win.
bool NameIndex::Add(std::string_view key, std::string_view host) {
  const std::uint32_t hash = Hash(key);
  if (!FitsRecord(key, host) || FindSlot(key, hash) != kNone) return false;
  Insert(key, host, hash);
  return true;
}

void NameIndex::Remove(size_t slot) {
  records_[slots_[slot] - kFirstRecord].live = false;
  slots_[slot] = kRemoved;
  --live_;
  ++removedSlots_;
  ++deadRecords_;
}

// A new record for the new name, not the old one's text changed: what an
// old name leaves is then counted, and goes with the next compaction.
void NameIndex::Put(std::string_view key, std::string_view host) {
  if (!FitsRecord(key, host)) return;
  const std::uint32_t hash = Hash(key);
  if (const size_t slot = FindSlot(key, hash); slot != kNone) {
    const Record& record = records_[slots_[slot] - kFirstRecord];
    if (Text(record.hostAt, record.hostSize) == host) return;
    Remove(slot);
  }
  Insert(key, host, hash);
}

// A late removal of an old host name leaves a newer one under the same key alone.
void NameIndex::RemoveIfHost(std::string_view key, std::string_view host) {
  const size_t slot = FindSlot(key, Hash(key));
  if (slot == kNone) return;
  const Record& record = records_[slots_[slot] - kFirstRecord];
  if (Text(record.hostAt, record.hostSize) == host) Remove(slot);
}

// The view points into the index's text: copy it before the index changes.
std::optional<std::string_view> NameIndex::Find(std::string_view key) const {
  const size_t slot = FindSlot(key, Hash(key));
  if (slot == kNone) return std::nullopt;
  const Record& record = records_[slots_[slot] - kFirstRecord];
  return Text(record.hostAt, record.hostSize);
}

}  // namespace os2::dos
