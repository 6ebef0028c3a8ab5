#pragma once
// Member names to the numbers of the entries that hold them, for tables of
// millions of members: open addressing over one array of slots, each with the
// name's hash, so that growing never reads a name and a probe compares a name
// only where the hashes agree. The names stay with the caller, who passes
// `nameOf` (std::string_view(std::uint32_t entry)) to each look-up.

#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace updater {

class NameIndex {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // The entry that holds `name`, or kNone.
  template <typename NameOf>
  std::uint32_t Find(std::string_view name, NameOf nameOf) const {
    if (slots_.empty()) return kNone;
    return slots_[SlotOf(name, Hash(name), nameOf)].entry;
  }

  // The entry that holds `name`; kNone when none did, and `entry` now does.
  template <typename NameOf>
  std::uint32_t FindOrAdd(std::string_view name, std::uint32_t entry, NameOf nameOf) {
    if ((count_ + 1) * 4 > slots_.size() * 3)
      Grow(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    const std::uint32_t hash = Hash(name);
    Slot& slot = slots_[SlotOf(name, hash, nameOf)];
    if (slot.entry != kNone) return slot.entry;
    slot = {hash, entry};
    ++count_;
    return kNone;
  }

  // Room for `count` names without growing.
  void Reserve(std::size_t count) {
    std::size_t slotCount = kFirstSlots;
    while (count * 4 > slotCount * 3) slotCount *= 2;
    if (slotCount > slots_.size()) Grow(slotCount);
  }

  // Asks the processor to fetch the slot where a look-up of `name` starts:
  // the slots are far larger than the caches, and a loop that fetches a few
  // names ahead waits for many slots at once instead of each in turn.
  void Prefetch(std::string_view name) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Hash(name) & (slots_.size() - 1)]);
  }

  void Clear() {
    slots_.clear();
    count_ = 0;
  }

  // How far ahead of a look-up a loop prefetches.
  static constexpr std::size_t kPrefetchAhead = 16;

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = kNone;
  };

  static std::uint32_t Hash(std::string_view name) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
  }

  // The slot that holds `name`, or the empty one where it would go.
  template <typename NameOf>
  std::size_t SlotOf(std::string_view name, std::uint32_t hash, NameOf nameOf) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.entry == kNone || (slot.hash == hash && nameOf(slot.entry) == name)) return at;
    }
  }

  // `slotCount` slots, a power of two, each entry placed by its kept hash.
  void Grow(std::size_t slotCount) {
    std::vector<Slot> old(slotCount);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.entry == kNone) continue;
      std::size_t at = slot.hash & mask;
      while (slots_[at].entry != kNone) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  static constexpr std::size_t kFirstSlots = 16;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace updater
