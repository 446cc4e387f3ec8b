// Paths the handle table has found before ("C:\BENCH\X") and a number
// for each (a handle, or where more about the path is kept), so that
// finding one again costs one look instead of one per name. A lookup of a
// path asked again is the hot path of WinQueryObject: the map is flat
// (open addressing, the keys in one block of text), so a hit reads two
// places in memory where a node-based map reads four or five.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace os2::wps {

class PathMap {
 public:
  // 0 when the path is not in the map.
  std::uint32_t Find(std::string_view key) const {
    if (slots_.empty()) return 0;
    const std::uint64_t hash = Hash(key);
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const Slot& slot = slots_[at];
      if (slot.value == 0) return 0;
      if (slot.hash == hash && KeyOf(slot) == key) return slot.value;
    }
  }
  // Adds `key` unless it is held (false, and its number stays): one probe
  // for both. `value` is never 0.
  bool AddNew(std::string_view key, std::uint32_t value) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    const std::uint64_t hash = Hash(key);
    std::size_t at = hash & Mask();
    for (; slots_[at].value != 0; at = (at + 1) & Mask())
      if (slots_[at].hash == hash && KeyOf(slots_[at]) == key) return false;
    slots_[at] = Slot{hash, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key.size()), value};
    keys_.append(key);
    ++count_;
    return true;
  }
  // A path not yet held; `value` is never 0.
  void Add(std::string_view key, std::uint32_t value) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    Slot slot{Hash(key), static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key.size()), value};
    keys_.append(key);
    Place(slot);
    ++count_;
  }
  std::size_t Size() const { return count_; }
  void Clear() {
    slots_.clear();
    keys_.clear();
    count_ = 0;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t offset = 0;  // of the key in keys_
    std::uint32_t length = 0;
    std::uint32_t value = 0;   // 0: free
  };
  static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  std::size_t Mask() const { return slots_.size() - 1; }
  std::string_view KeyOf(const Slot& slot) const { return std::string_view(keys_).substr(slot.offset, slot.length); }
  void Place(const Slot& slot) {
    std::size_t at = slot.hash & Mask();
    while (slots_[at].value != 0) at = (at + 1) & Mask();
    slots_[at] = slot;
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old)
      if (slot.value != 0) Place(slot);
  }

  std::vector<Slot> slots_;  // a power of two long, at most three quarters used
  std::string keys_;
  std::size_t count_ = 0;
};

}  // namespace os2::wps
