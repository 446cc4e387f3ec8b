// The names of one host folder by their case-insensitive key: the index a
// kept folder listing looks names up in. An archive folder holds a hundred
// thousand of them, and every process that writes into it reads them all
// once; a node-based map took a quarter of that read (an allocation and a
// scattered node per name), so the names lie in one block of text, their
// records in one vector and the table of slots is open-addressed.
//
// A key maps to one host name: on a host that tells cases apart, "a" and
// "A" share the key "A", and the index knows one of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os2::dos {

class NameIndex {
 public:
  // Room for `names` names without growing on the way.
  void Reserve(size_t names);

  // Adds `host` under `key` unless the key is there (then false). Both are
  // host names or their keys: 255 bytes at most.
  bool Add(std::string_view key, std::string_view host);
  // Adds `host` under `key`, in place of what the key had.
  void Put(std::string_view key, std::string_view host);
  // Removes the key's name when it is `host`.
  void RemoveIfHost(std::string_view key, std::string_view host);

  std::optional<std::string_view> Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return FindSlot(key, Hash(key)) != kNone; }
  size_t Size() const { return live_; }

  // Calls `take(host)` for every name, in the order they were added.
  template <class Take>
  void ForEachHost(Take&& take) const {
    for (const Record& record : records_)
      if (record.live) take(Text(record.hostAt, record.hostSize));
  }

 private:
  struct Record {  // 16 bytes: a large folder has a hundred thousand
    std::uint32_t keyAt = 0, hostAt = 0;  // in text_; the same when the host name is its key
    std::uint8_t keySize = 0, hostSize = 0;  // a host name has at most 255 bytes
    bool live = false;
    std::uint32_t hash = 0;
  };
  static constexpr std::uint32_t kEmpty = 0, kRemoved = 1, kFirstRecord = 2;  // slot values
  static constexpr size_t kNone = SIZE_MAX;

  static std::uint32_t Hash(std::string_view key);
  std::string_view Text(std::uint32_t at, std::uint8_t size) const { return {text_.data() + at, size}; }
  std::uint32_t Append(std::string_view text);
  size_t FindSlot(std::string_view key, std::uint32_t hash) const;  // kNone when missing
  void Insert(std::string_view key, std::string_view host, std::uint32_t hash);
  void Remove(size_t slot);
  void GrowFor(size_t names);
  void Rebuild(size_t slots);

  std::string text_;
  std::vector<Record> records_;
  std::vector<std::uint32_t> slots_;  // kEmpty, kRemoved, or kFirstRecord + record number
  size_t live_ = 0;
  size_t removedSlots_ = 0;  // marked kRemoved until the next rebuild
  size_t deadRecords_ = 0;   // records (and text) of removed names, until compacted
};

}  // namespace os2::dos
