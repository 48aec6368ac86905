#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrel::unpack {

// A set of 64-bit keys that are hashes already (of paths, of files' identities), kept in one array and
// found by linear probing: 8 bytes a slot at most 85 % full, where a node-based set takes five or six
// times that for each of a million keys.
class KeySet {
 public:
  // Room for `keys` keys without growing.
  void Reserve(std::size_t keys);
  // False when `key` was in the set already.
  bool Insert(std::uint64_t key);
  bool Contains(std::uint64_t key) const;
  std::size_t size() const { return size_; }

 private:
  // 0 marks a free slot, so the key 0 is kept as 1: one more pair of keys that meet, which costs what any
  // such pair costs.
  static std::uint64_t Stored(std::uint64_t key) { return key == 0 ? 1 : key; }
  std::size_t SlotOf(std::uint64_t key) const;
  void Rebuild(std::size_t slots);

  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
};

}  // namespace zentrel::unpack
