#include "index/name_table.h"

#include <algorithm>

namespace zentrel {

char16_t* NameTable::AppendUnits(std::uint16_t units) {
  // Even a name of no units gets a place, as a string's data does.
  if (units > chunkFree_ || chunkNext_ == nullptr) {
    // A new chunk; whatever the old one has left stays unused. A name is at most 1/8 of a chunk, so that
    // much at most is ever left over. The chunk is not zeroed in a pass of its own: each name zeroes its
    // units as it is added, while they are about to be filled anyway.
    chunks_.push_back(std::make_unique_for_overwrite<char16_t[]>(ChunkUnits));
    chunkNext_ = chunks_.back().get();
    chunkFree_ = ChunkUnits;
  }
  char16_t* const units_at = chunkNext_;
  chunkNext_ += units;
  chunkFree_ -= units;
  std::fill_n(units_at, units, u'\0');
  names_.push_back({units_at, units});
  return units_at;
}

bool NameTable::Append(std::u16string_view name) {
  if (name.size() > MaxUnits) return false;
  char16_t* units = AppendUnits(static_cast<std::uint16_t>(name.size()));
  std::copy(name.begin(), name.end(), units);
  return true;
}

}  // namespace zentrel
