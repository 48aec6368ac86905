#include "unpack/key_set.h"

#include "index/wide128.h"

namespace zentrel::unpack {
namespace {

// The fullest the slots may be: linear probing stays a few slots long up to here.
constexpr std::size_t MostFullPercent = 85;
constexpr std::size_t FewestSlots = 16;

std::size_t SlotsFor(std::size_t keys) {
  const std::size_t slots = keys / MostFullPercent * 100 + keys % MostFullPercent * 100 / MostFullPercent + 1;
  return slots < FewestSlots ? FewestSlots : slots;
}

}  // namespace

std::size_t KeySet::SlotOf(std::uint64_t key) const {
  // The keys are well mixed, so their high bits spread them over any number of slots.
  return static_cast<std::size_t>((static_cast<Wide128>(key) * slots_.size()) >> 64);
}

void KeySet::Reserve(std::size_t keys) {
  if (SlotsFor(keys) > slots_.size()) Rebuild(SlotsFor(keys));
}

void KeySet::Rebuild(std::size_t slots) {
  std::vector<std::uint64_t> old(slots, 0);
  old.swap(slots_);
  for (const std::uint64_t key : old) {
    if (key == 0) continue;
    std::size_t at = SlotOf(key);
    while (slots_[at] != 0) at = at + 1 == slots_.size() ? 0 : at + 1;
    slots_[at] = key;
  }
}

bool KeySet::Insert(std::uint64_t key) {
  // By half as much again, not twice: a set that was not sized ahead holds at most half as much room
  // again as its keys need once grown, and two and a half times while it grows.
  if (SlotsFor(size_ + 1) > slots_.size()) Rebuild(SlotsFor(size_ + 1 + size_ / 2));
  key = Stored(key);
  std::size_t at = SlotOf(key);
  for (; slots_[at] != 0; at = at + 1 == slots_.size() ? 0 : at + 1) {
    if (slots_[at] == key) return false;
  }
  slots_[at] = key;
  ++size_;
  return true;
}

bool KeySet::Contains(std::uint64_t key) const {
  if (slots_.empty()) return false;
  key = Stored(key);
  for (std::size_t at = SlotOf(key); slots_[at] != 0; at = at + 1 == slots_.size() ? 0 : at + 1) {
    if (slots_[at] == key) return true;
  }
  return false;
}

}  // namespace zentrel::unpack
