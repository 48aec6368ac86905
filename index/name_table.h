#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zentrel {

// The entries' names: UTF-16 unit strings of at most 65,535 units each (their count is a 16-bit word in the
// file), kept exactly as loaded, a terminating NUL included as an ordinary unit.
//
// Units live in large shared chunks rather than one allocation per name, so a million names cost a few
// allocations and their memory stays close to their size in the file.
class NameTable {
 public:
  static constexpr std::size_t MaxUnits = 0xFFFF;

  NameTable() = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;
  NameTable(NameTable&&) = default;
  NameTable& operator=(NameTable&&) = default;

  // A table of the same names in chunks of its own.
  NameTable Clone() const;

  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  std::u16string_view operator[](std::size_t row) const { return {names_[row].units, names_[row].length}; }

  void reserve(std::size_t rows);

  // Adds a name of `units` zero units and returns where they are, for the caller to fill.
  char16_t* AppendUnits(std::uint16_t units);

  // Adds a copy of `name`; false, adding nothing, when it is longer than a name can be.
  bool Append(std::u16string_view name);

  // Makes row `to` name what row `from` names; for compacting the table in place.
  void MoveRow(std::size_t from, std::size_t to) { names_[to] = names_[from]; }

  // Keeps the first `rows` rows.
  void Truncate(std::size_t rows) { names_.resize(rows); }

 private:
  struct Name {
    const char16_t* units;
    std::uint32_t length;
  };

  // Chunks are whole large pages (AdviseLargePages), several of them, so that filling one costs a few page
  // faults; an index of a few names touches only the first.
  static constexpr std::size_t ChunkUnits = 4 * 1024 * 1024;
  struct ChunkDeleter {
    void operator()(char16_t* units) const;
  };

  std::vector<Name> names_;
  std::vector<std::unique_ptr<char16_t[], ChunkDeleter>> chunks_;
  std::size_t chunkFree_ = 0;
  char16_t* chunkNext_ = nullptr;
};

}  // namespace zentrel
