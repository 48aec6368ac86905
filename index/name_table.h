#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "index/format.h"

namespace zentrel {

// The entries' names: UTF-16 unit strings of at most 65,535 units each (their count is a 16-bit word in the
// file), kept exactly as loaded, a terminating NUL included as an ordinary unit.
//
// Units live in large shared chunks rather than one allocation per name, so a million names cost a few
// allocations and their memory stays close to their size in the file.
class NameTable {
 public:
  NameTable() = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  NameTable(NameTable&&) = default;
  NameTable& operator=(NameTable&&) = default;

  // A table of the same names in chunks of its own.
  NameTable Clone() const;

  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  std::u16string_view operator[](std::size_t row) const {
    const std::uint64_t name = names_[row];
    const std::uint64_t place = name & PlaceMask;
    return {chunks_[place >> ChunkShift].get() + (place & (ChunkUnits - 1)),
            static_cast<std::size_t>(name >> LengthShift)};
  }

  void reserve(std::size_t rows);

  // The bytes the names take in the file: for each, its 16-bit unit count and then its units.
  std::uint64_t StoredBytes() const;

  // Adds a name of `units` zero units and returns where they are, for the caller to fill.
  char16_t* AppendUnits(std::uint16_t units);

  // The same, without zeroing them: the caller fills every unit, or removes the name again (Truncate).
  char16_t* AppendUnitsForOverwrite(std::uint16_t units);

  // Adds a copy of `name`; false, adding nothing, when it is longer than a name can be.
  bool Append(std::u16string_view name);

  // Makes row `to` name what row `from` names; for compacting the table in place.
  void MoveRow(std::size_t from, std::size_t to) { names_[to] = names_[from]; }

  // Keeps the first `rows` rows.
  void Truncate(std::size_t rows) { names_.resize(rows); }

 private:
  // Chunks are whole large pages (AdviseLargePages), several of them, so that filling one costs a few page
  // faults; an index of a few names touches only the first, in small pages.
  static constexpr unsigned ChunkShift = 22;
  static constexpr std::size_t ChunkUnits = std::size_t{1} << ChunkShift;
  struct ChunkDeleter {
    void operator()(char16_t* units) const;
  };

  // A name is one word: its length in the top 16 bits, and below them its place among all the chunks'
  // units (the chunk's number times ChunkUnits, plus the first unit's offset in it). A million names
  // take 8 MB so, where a pointer and a length would take 16.
  static constexpr unsigned LengthShift = 48;
  static constexpr std::uint64_t PlaceMask = (std::uint64_t{1} << LengthShift) - 1;
  std::vector<std::uint64_t> names_;
  std::vector<std::unique_ptr<char16_t[], ChunkDeleter>> chunks_;
  std::size_t chunkFree_ = 0;
  char16_t* chunkNext_ = nullptr;
  std::uint64_t nextPlace_ = 0;
};

}  // namespace zentrel
