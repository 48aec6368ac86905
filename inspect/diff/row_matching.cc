#include "inspect/diff/row_matching.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "index/wide128.h"

namespace zentrel::inspect {
namespace {

constexpr std::uint32_t None = RowMatch::None;

// A bijection that spreads every input bit over the whole word.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93;
  return x ^ (x >> 32);
}

// A seed of this run's own. The names come from the file: with a hash that every run shared, a file could
// hold a million names made to fall on the same slots, and matching them would take hours.
std::uint64_t RunSeed() {
  const int local = 0;
  const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return Mix(ticks ^ Mix(reinterpret_cast<std::uintptr_t>(&local)));
}

// The 128-bit product of two words, folded to 64 bits: one multiplication mixes 16 bytes.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
  const Wide128 product = static_cast<Wide128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The units eight at a time, as two 64-bit words folded into the hash. The second word is blinded by a key
// drawn from the run's seed: a word equal to the key would zero the product, and only a file that knew the
// seed could hold one.
std::uint64_t HashUnits(std::u16string_view units, std::uint64_t seed) {
  const std::uint64_t key = Mix(seed + 0x9E3779B97F4A7C15) | 1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(units.data());
  const std::size_t size = 2 * units.size();
  std::uint64_t hash = Mix(seed ^ units.size());
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    std::uint64_t first;
    std::uint64_t second;
    std::memcpy(&first, bytes + at, sizeof first);
    std::memcpy(&second, bytes + at + 8, sizeof second);
    hash = Fold(first ^ hash, second ^ key);
  }
  if (at < size) {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    const std::size_t left = size - at;
    std::memcpy(&first, bytes + at, std::min<std::size_t>(left, 8));
    if (left > 8) std::memcpy(&second, bytes + at + 8, left - 8);
    hash = Fold(first ^ hash, second ^ key);
  }
  return Mix(hash);
}

// A stored name without its terminating NUL (NameUnits, here where every probe calls it).
std::u16string_view Units(std::u16string_view stored) {
  return !stored.empty() && stored.back() == u'\0' ? stored.substr(0, stored.size() - 1) : stored;
}

// What one pass matches rows by; the members a pass does not use stay empty. The name is held as stored
// and compared without its terminating NUL, last: a key is built for every row that a probe meets, and
// most differ in a number before their names need to be read.
struct RowKey {
  std::uint64_t block = 0;
  std::uint64_t other = 0;               // a length, a block count, or a place
  std::array<std::uint32_t, 6> words{};  // an entry's words that the store carries through or clears
  std::u16string_view storedName;

  bool operator==(const RowKey& key) const {
    return block == key.block && other == key.other && words == key.words &&
           SameUnits(Units(storedName), Units(key.storedName));
  }
};

std::uint64_t HashKey(const RowKey& key, std::uint64_t seed) {
  std::uint64_t hash = Mix(Mix(HashUnits(Units(key.storedName), seed) ^ key.block) ^ key.other);
  for (std::size_t i = 0; i < key.words.size(); i += 2) {
    hash = Mix(hash ^ key.words[i] ^ std::uint64_t{key.words[i + 1]} << 32);
  }
  return hash;
}

// Rows by key, with open addressing and linear probing. A slot holds a row's number plus 1 in its low bits
// (0: free) and, in the bits that the row numbers leave over, a tag of the key's hash: a probe passes over
// rows of other keys without reading them, where each read of a row's key is a cache miss of its own. At
// most two thirds full, the table costs 6 bytes a row.
class RowSlots {
 public:
  explicit RowSlots(std::size_t rows)
      : slots_(rows + rows / 2 + 1, 0),
        rowBits_(static_cast<unsigned>(std::bit_width(rows))),
        rowMask_(rowBits_ >= 32 ? 0xFFFFFFFF : (std::uint32_t{1} << rowBits_) - 1) {}

  // A slot found: the row stored there, or the place where a row of the key would go.
  class Slot {
   public:
    bool empty() const { return (*slot_ & rowMask_) == 0; }
    std::uint32_t row() const { return (*slot_ & rowMask_) - 1; }
    void Set(std::uint32_t row) { *slot_ = tag_ | (row + 1); }

   private:
    friend class RowSlots;
    Slot(std::uint32_t* slot, std::uint32_t tag, std::uint32_t rowMask) : slot_(slot), tag_(tag), rowMask_(rowMask) {}
    std::uint32_t* slot_;
    std::uint32_t tag_;
    std::uint32_t rowMask_;
  };

  // The slot of the first row, among those stored under `hash`, that `isKey(row)` accepts, or the free
  // slot where such a row would go.
  template <typename IsKey>
  Slot Find(std::uint64_t hash, IsKey isKey) {
    std::size_t at = Home(hash);
    const std::uint32_t tag = Tag(hash);
    for (;;) {
      const std::uint32_t slot = slots_[at];
      if ((slot & rowMask_) == 0) break;
      if ((slot & ~rowMask_) == tag && isKey((slot & rowMask_) - 1)) break;
      if (++at == slots_.size()) at = 0;
    }
    return Slot(&slots_[at], tag, rowMask_);
  }

  // Asks for the first slot of `hash` to be read into the cache, for a Find a few rows later.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[Home(hash)]); }

 private:
  std::size_t Home(std::uint64_t hash) const {
    return static_cast<std::size_t>(static_cast<Wide128>(hash) * slots_.size() >> 64);
  }
  // From the hash's low bits, which the home slot, taken from its high bits, hardly depends on.
  std::uint32_t Tag(std::uint64_t hash) const { return static_cast<std::uint32_t>(hash) & ~rowMask_; }

  std::vector<std::uint32_t> slots_;
  unsigned rowBits_;
  std::uint32_t rowMask_;
};

// Hands `visit(row, hash)` the rows 0 to `count` - 1 in order with the hash of each, computed a few rows
// ahead and its slot prefetched, so that the cache misses of the probes overlap instead of following one
// another.
template <typename HashOf, typename Visit>
void ForEachHashed(std::uint32_t count, const RowSlots& slots, HashOf hashOf, Visit visit) {
  constexpr std::uint32_t Ahead = 8;
  std::array<std::uint64_t, Ahead> hashes{};
  const auto ready = [&](std::uint32_t row) {
    hashes[row % Ahead] = hashOf(row);
    slots.Prefetch(hashes[row % Ahead]);
  };
  for (std::uint32_t row = 0; row < count && row < Ahead; ++row) ready(row);
  for (std::uint32_t row = 0; row < count; ++row) {
    const std::uint64_t hash = hashes[row % Ahead];
    if (row + Ahead < count) ready(row + Ahead);
    visit(row, hash);
  }
}

enum class Side { Old, New };

// Whether a pass's key holds the rows' names.
enum class KeyHoldsName { No, Yes };

void Pair(RowMatch& match, std::uint32_t oldRow, std::uint32_t newRow, KeyHoldsName byName) {
  match.newOfOld[oldRow] = newRow;
  match.newMatched[newRow] = true;
  if (byName == KeyHoldsName::Yes) match.byName[oldRow] = true;
}

// Which rows' names occur in the other index at all; empty names count as occurring everywhere. A row whose
// name the other index lacks can be matched by no key that holds its name.
struct SharedNames {
  std::vector<bool> old;  // per old row
  std::vector<bool> now;  // per new row
};

// Pass 1: a name that occurs once in each index names the same entry.
SharedNames MatchUniqueNames(const NameTable& older, const NameTable& newer, RowMatch& match, std::uint64_t seed) {
  RowSlots byName(older.size());
  const auto find = [&](std::u16string_view name, std::uint64_t hash) {
    return byName.Find(hash, [&](std::uint32_t other) { return SameUnits(Units(older[other]), name); });
  };
  const auto oldHash = [&](std::uint32_t row) { return HashUnits(Units(older[row]), seed); };
  std::vector<bool> repeatedInOld(older.size());
  ForEachHashed(static_cast<std::uint32_t>(older.size()), byName, oldHash, [&](std::uint32_t row, std::uint64_t hash) {
    const std::u16string_view name = Units(older[row]);
    if (name.empty()) return;
    RowSlots::Slot slot = find(name, hash);
    if (slot.empty()) {
      slot.Set(row);
    } else {
      repeatedInOld[slot.row()] = true;
    }
  });
  // Kept at the first old row of each name.
  std::vector<bool> repeatedInNew(older.size());
  std::vector<bool> inNew(older.size());
  SharedNames shared{.old = std::vector<bool>(older.size(), true), .now = std::vector<bool>(newer.size(), true)};
  ForEachHashed(
      static_cast<std::uint32_t>(newer.size()), byName,
      [&](std::uint32_t row) { return HashUnits(Units(newer[row]), seed); },
      [&](std::uint32_t row, std::uint64_t hash) {
        const std::u16string_view name = Units(newer[row]);
        if (name.empty()) return;
        const RowSlots::Slot slot = find(name, hash);
        shared.now[row] = !slot.empty();
        if (slot.empty()) return;
        const std::uint32_t first = slot.row();
        inNew[first] = true;
        if (repeatedInOld[first]) return;
        std::uint32_t& partner = match.newOfOld[first];
        if (partner == None) {
          partner = row;
        } else {
          repeatedInNew[first] = true;
        }
      });
  for (std::uint32_t row = 0; row < older.size(); ++row) {
    if (repeatedInNew[row]) match.newOfOld[row] = None;
    if (match.newOfOld[row] != None) {
      match.newMatched[match.newOfOld[row]] = true;
      match.byName[row] = true;
    } else if (const std::u16string_view name = Units(older[row]); !name.empty()) {
      shared.old[row] = inNew[find(name, HashUnits(name, seed)).row()];
    }
  }
  return shared;
}

// Pairs the rows that no pass has matched yet by `keyOf(side, row, place)`: the first such old row of a key
// with the first such new row of the same key, the second with the second, and so on. A row's place is the
// gap it stands in: the number of the new row matched last before it, plus 1 (0 before the first). Rows
// whose key is nothing take no part.
template <typename KeyOf>
void PairByKey(RowMatch& match, KeyHoldsName byName, KeyOf keyOf, std::uint64_t seed) {
  struct Waiting {
    std::uint32_t row;
    std::uint32_t place;
  };
  std::vector<Waiting> waiting;  // the unmatched new rows that have a key, in order
  std::uint32_t place = 0;
  for (std::uint32_t row = 0; row < match.newMatched.size(); ++row) {
    if (match.newMatched[row]) {
      place = row + 1;
      continue;
    }
    if (keyOf(Side::New, row, place)) waiting.push_back({row, place});
  }
  if (waiting.empty()) return;
  const auto waitingKey = [&](std::uint32_t at) { return keyOf(Side::New, waiting[at].row, waiting[at].place); };

  // Each key's waiting rows as a queue: its slot names the first that is not yet matched, `next` the one
  // after each. Filled from the last row back, so that every queue is in row order.
  RowSlots firstOfKey(waiting.size());
  std::vector<std::uint32_t> next(waiting.size(), None);
  for (std::uint32_t at = static_cast<std::uint32_t>(waiting.size()); at-- > 0;) {
    const std::optional<RowKey> key = waitingKey(at);
    RowSlots::Slot slot =
        firstOfKey.Find(HashKey(*key, seed), [&](std::uint32_t other) { return waitingKey(other) == key; });
    if (!slot.empty()) next[at] = slot.row();
    slot.Set(at);
  }

  place = 0;
  for (std::uint32_t row = 0; row < match.newOfOld.size(); ++row) {
    if (match.newOfOld[row] != None) {
      place = match.newOfOld[row] + 1;
      continue;
    }
    const std::optional<RowKey> key = keyOf(Side::Old, row, place);
    if (!key) continue;
    RowSlots::Slot slot =
        firstOfKey.Find(HashKey(*key, seed), [&](std::uint32_t other) { return waitingKey(other) == key; });
    // A queue whose last row is taken keeps its slot, so that the keys stored after it are still found.
    if (slot.empty() || match.newMatched[waiting[slot.row()].row]) continue;
    const std::uint32_t at = slot.row();
    Pair(match, row, waiting[at].row, byName);
    if (next[at] != None) slot.Set(next[at]);
  }
}

RowMatch Unmatched(std::size_t oldRows, std::size_t newRows) {
  RowMatch match;
  match.newOfOld.assign(oldRows, None);
  match.newMatched.assign(newRows, false);
  return match;
}

// The block after the entry's last, when the block size tells it.
std::optional<std::uint64_t> EntryEnd(const CacheIndex& index, std::size_t row) {
  const std::uint32_t blockSize = index.header.blockSize();
  if (blockSize == 0) return std::nullopt;
  const EntryRecord& entry = index.entries[row];
  return entry.firstBlock + BlocksFor(entry.byteLength, blockSize);
}

}  // namespace

RowMatch MatchEntries(const CacheIndex& older, const CacheIndex& newer) {
  RowMatch match = Unmatched(older.entries.size(), newer.entries.size());
  match.byName.assign(older.entries.size(), false);
  const std::uint64_t seed = RunSeed();
  const SharedNames shared = MatchUniqueNames(older.names, newer.names, match, seed);

  const auto of = [&](Side side) -> const CacheIndex& { return side == Side::Old ? older : newer; };
  const auto name = [&](Side side, std::uint32_t row) { return of(side).names[row]; };
  // Whether a key that holds the row's name can meet the same key on the other side.
  const auto nameShared = [&](Side side, std::uint32_t row) {
    return side == Side::Old ? shared.old[row] : shared.now[row];
  };
  const auto first = [&](Side side, std::uint32_t row) { return of(side).entries[row].firstBlock; };
  PairByKey(
      match, KeyHoldsName::Yes,
      [&](Side side, std::uint32_t row, std::uint32_t) -> std::optional<RowKey> {
        if (!nameShared(side, row)) return std::nullopt;
        const CacheIndex& index = of(side);
        const EntryRecord& entry = index.entries[row];
        std::array<std::uint32_t, 6> words = {entry.trimmedWords[0], entry.trimmedWords[1], index.leadWords[row],
                                              index.trailWords[row]};
        std::memcpy(&words[4], entry.preserved.data(), entry.preserved.size());
        return RowKey{
            .block = entry.firstBlock, .other = entry.byteLength, .words = words, .storedName = name(side, row)};
      },
      seed);
  PairByKey(
      match, KeyHoldsName::Yes,
      [&](Side side, std::uint32_t row, std::uint32_t) -> std::optional<RowKey> {
        if (!nameShared(side, row)) return std::nullopt;
        return RowKey{.block = first(side, row), .storedName = name(side, row)};
      },
      seed);
  PairByKey(
      match, KeyHoldsName::Yes,
      [&](Side side, std::uint32_t row, std::uint32_t) -> std::optional<RowKey> {
        const std::optional<std::uint64_t> end = EntryEnd(of(side), row);
        if (!end || !nameShared(side, row)) return std::nullopt;
        return RowKey{.block = *end, .storedName = name(side, row)};
      },
      seed);
  PairByKey(
      match, KeyHoldsName::No,
      [&](Side side, std::uint32_t row, std::uint32_t place) {
        return std::optional<RowKey>(RowKey{.block = first(side, row), .other = place});
      },
      seed);
  PairByKey(
      match, KeyHoldsName::Yes,
      [&](Side side, std::uint32_t row, std::uint32_t place) -> std::optional<RowKey> {
        if (!nameShared(side, row)) return std::nullopt;
        return RowKey{.other = place, .storedName = name(side, row)};
      },
      seed);
  return match;
}

RowMatch MatchExtents(const CacheIndex& older, const CacheIndex& newer) {
  RowMatch match = Unmatched(older.extents.size(), newer.extents.size());
  const std::uint64_t seed = RunSeed();
  const auto extent = [&](Side side, std::uint32_t row) -> const BlockExtent& {
    return (side == Side::Old ? older : newer).extents[row];
  };
  PairByKey(
      match, KeyHoldsName::No,
      [&](Side side, std::uint32_t row, std::uint32_t) {
        return std::optional<RowKey>(
            RowKey{.block = extent(side, row).firstBlock, .other = extent(side, row).blockCount});
      },
      seed);
  PairByKey(
      match, KeyHoldsName::No,
      [&](Side side, std::uint32_t row, std::uint32_t) {
        return std::optional<RowKey>(RowKey{.block = extent(side, row).firstBlock});
      },
      seed);
  PairByKey(
      match, KeyHoldsName::No,
      [&](Side side, std::uint32_t row, std::uint32_t) {
        const BlockExtent& x = extent(side, row);
        return std::optional<RowKey>(RowKey{.block = std::uint64_t{x.firstBlock} + x.blockCount});
      },
      seed);
  return match;
}

}  // namespace zentrel::inspect
