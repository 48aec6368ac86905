#include "inspect/diff/row_matching.h"

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "index/wide128.h"
#include "text/name_text.h"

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

// The units four at a time, as 64-bit words.
std::uint64_t HashUnits(std::u16string_view units, std::uint64_t seed) {
  std::uint64_t hash = Mix(seed ^ units.size());
  std::size_t at = 0;
  for (; at + 4 <= units.size(); at += 4) {
    std::uint64_t word;
    std::memcpy(&word, units.data() + at, sizeof word);
    hash = Mix(hash ^ word);
  }
  if (at < units.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, units.data() + at, 2 * (units.size() - at));
    hash = Mix(hash ^ word);
  }
  return hash;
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
           NameUnits(storedName) == NameUnits(key.storedName);
  }
};

std::uint64_t HashKey(const RowKey& key, std::uint64_t seed) {
  std::uint64_t hash = Mix(Mix(HashUnits(NameUnits(key.storedName), seed) ^ key.block) ^ key.other);
  for (std::size_t i = 0; i < key.words.size(); i += 2) {
    hash = Mix(hash ^ key.words[i] ^ std::uint64_t{key.words[i + 1]} << 32);
  }
  return hash;
}

// Rows by key, with open addressing and linear probing: each slot holds a row's number plus 1, or 0 when it
// is free. At most two thirds full, the table costs 6 bytes a row.
class RowSlots {
 public:
  explicit RowSlots(std::size_t rows) : slots_(rows + rows / 2 + 1, 0) {}

  // The slot of the first row, among those stored under `hash`, that `isKey(row)` accepts, or the free
  // slot where such a row would go.
  template <typename IsKey>
  std::uint32_t& Find(std::uint64_t hash, IsKey isKey) {
    std::size_t at = static_cast<std::size_t>(static_cast<Wide128>(hash) * slots_.size() >> 64);
    while (slots_[at] != 0 && !isKey(slots_[at] - 1)) {
      if (++at == slots_.size()) at = 0;
    }
    return slots_[at];
  }

 private:
  std::vector<std::uint32_t> slots_;
};

enum class Side { Old, New };

void Pair(RowMatch& match, std::uint32_t oldRow, std::uint32_t newRow) {
  match.newOfOld[oldRow] = newRow;
  match.newMatched[newRow] = true;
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
  const auto find = [&](std::u16string_view name) -> std::uint32_t& {
    return byName.Find(HashUnits(name, seed), [&](std::uint32_t other) { return NameUnits(older[other]) == name; });
  };
  std::vector<bool> repeatedInOld(older.size());
  for (std::uint32_t row = 0; row < older.size(); ++row) {
    const std::u16string_view name = NameUnits(older[row]);
    if (name.empty()) continue;
    std::uint32_t& slot = find(name);
    if (slot == 0) {
      slot = row + 1;
    } else {
      repeatedInOld[slot - 1] = true;
    }
  }
  // Kept at the first old row of each name.
  std::vector<bool> repeatedInNew(older.size());
  std::vector<bool> inNew(older.size());
  SharedNames shared{.old = std::vector<bool>(older.size(), true), .now = std::vector<bool>(newer.size(), true)};
  for (std::uint32_t row = 0; row < newer.size(); ++row) {
    const std::u16string_view name = NameUnits(newer[row]);
    if (name.empty()) continue;
    const std::uint32_t slot = find(name);
    shared.now[row] = slot != 0;
    if (slot == 0) continue;
    const std::uint32_t first = slot - 1;
    inNew[first] = true;
    if (repeatedInOld[first]) continue;
    std::uint32_t& partner = match.newOfOld[first];
    if (partner == None) {
      partner = row;
    } else {
      repeatedInNew[first] = true;
    }
  }
  for (std::uint32_t row = 0; row < older.size(); ++row) {
    if (repeatedInNew[row]) match.newOfOld[row] = None;
    if (match.newOfOld[row] != None) {
      match.newMatched[match.newOfOld[row]] = true;
    } else if (const std::u16string_view name = NameUnits(older[row]); !name.empty()) {
      shared.old[row] = inNew[find(name) - 1];
    }
  }
  return shared;
}

// Pairs the rows that no pass has matched yet by `keyOf(side, row, place)`: the first such old row of a key
// with the first such new row of the same key, the second with the second, and so on. A row's place is the
// gap it stands in: the number of the new row matched last before it, plus 1 (0 before the first). Rows
// whose key is nothing take no part.
template <typename KeyOf>
void PairByKey(RowMatch& match, KeyOf keyOf, std::uint64_t seed) {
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
    std::uint32_t& slot =
        firstOfKey.Find(HashKey(*key, seed), [&](std::uint32_t other) { return waitingKey(other) == key; });
    if (slot != 0) next[at] = slot - 1;
    slot = at + 1;
  }

  place = 0;
  for (std::uint32_t row = 0; row < match.newOfOld.size(); ++row) {
    if (match.newOfOld[row] != None) {
      place = match.newOfOld[row] + 1;
      continue;
    }
    const std::optional<RowKey> key = keyOf(Side::Old, row, place);
    if (!key) continue;
    std::uint32_t& slot =
        firstOfKey.Find(HashKey(*key, seed), [&](std::uint32_t other) { return waitingKey(other) == key; });
    // A queue whose last row is taken keeps its slot, so that the keys stored after it are still found.
    if (slot == 0 || match.newMatched[waiting[slot - 1].row]) continue;
    const std::uint32_t at = slot - 1;
    Pair(match, row, waiting[at].row);
    if (next[at] != None) slot = next[at] + 1;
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
      match,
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
      match,
      [&](Side side, std::uint32_t row, std::uint32_t) -> std::optional<RowKey> {
        if (!nameShared(side, row)) return std::nullopt;
        return RowKey{.block = first(side, row), .storedName = name(side, row)};
      },
      seed);
  PairByKey(
      match,
      [&](Side side, std::uint32_t row, std::uint32_t) -> std::optional<RowKey> {
        const std::optional<std::uint64_t> end = EntryEnd(of(side), row);
        if (!end || !nameShared(side, row)) return std::nullopt;
        return RowKey{.block = *end, .storedName = name(side, row)};
      },
      seed);
  PairByKey(
      match,
      [&](Side side, std::uint32_t row, std::uint32_t place) {
        return std::optional<RowKey>(RowKey{.block = first(side, row), .other = place});
      },
      seed);
  PairByKey(
      match,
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
      match,
      [&](Side side, std::uint32_t row, std::uint32_t) {
        return std::optional<RowKey>(
            RowKey{.block = extent(side, row).firstBlock, .other = extent(side, row).blockCount});
      },
      seed);
  PairByKey(
      match,
      [&](Side side, std::uint32_t row, std::uint32_t) {
        return std::optional<RowKey>(RowKey{.block = extent(side, row).firstBlock});
      },
      seed);
  PairByKey(
      match,
      [&](Side side, std::uint32_t row, std::uint32_t) {
        const BlockExtent& x = extent(side, row);
        return std::optional<RowKey>(RowKey{.block = std::uint64_t{x.firstBlock} + x.blockCount});
      },
      seed);
  return match;
}

}  // namespace zentrel::inspect
