// Finding a name among names kept elsewhere (a profile's applications, or
// one application's keys) by its position there: an open-addressed table
// of 32-bit hashes and positions. An entry costs 8 bytes and no allocation
// of its own, and the names are not copied: a 2 MB profile has thousands of
// keys, each indexed once when it is parsed or set. (The handle table's
// PathMap keeps copies of its keys and slots three times the size, for the
// fewest reads per hit; a profile has hundreds of small applications, each
// with a table of its own, and its names are kept already.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace os2::prf {

class NamePositions {
 public:
  static std::uint32_t Hash(std::string_view name) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
  }

  // The position of `name` (whose Hash is `hash`); `nameAt(position)`
  // answers the name kept at a position.
  template <typename NameAt>
  std::optional<std::size_t> Find(std::string_view name, std::uint32_t hash, NameAt&& nameAt) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const Slot& slot = slots_[at];
      if (slot.positionPlusOne == 0) return std::nullopt;
      if (slot.hash == hash && nameAt(slot.positionPlusOne - 1) == name) return slot.positionPlusOne - 1;
    }
  }

  // A name not in the table yet.
  void Add(std::uint32_t hash, std::size_t position) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(Slot{hash, static_cast<std::uint32_t>(position + 1)});
    ++count_;
  }

  void Clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t positionPlusOne = 0;  // 0: free
  };
  static constexpr std::size_t kFirstSize = 8;

  std::size_t Mask() const { return slots_.size() - 1; }

  void Place(Slot slot) {
    std::size_t at = slot.hash & Mask();
    while (slots_[at].positionPlusOne != 0) at = (at + 1) & Mask();
    slots_[at] = slot;
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? kFirstSize : old.size() * 2, Slot{});
    for (const Slot& slot : old)
      if (slot.positionPlusOne != 0) Place(slot);
  }

  std::vector<Slot> slots_;  // a power of two long, at most half full
  std::size_t count_ = 0;
};

}  // namespace os2::prf
