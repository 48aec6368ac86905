#include "index/name_table.h"

#include <algorithm>

namespace zentrel {

char16_t* NameTable::AppendUnits(std::uint16_t units) {
  // Even a name of no units gets a place, as a string's data does.
  if (units > chunkFree_ || chunkNext_ == nullptr) {
    // A new chunk; whatever the old one has left stays unused. A name is at most 1/8 of a chunk, so that
    // much at most is ever left over.
    chunks_.push_back(std::make_unique<char16_t[]>(ChunkUnits));
    chunkNext_ = chunks_.back().get();
    chunkFree_ = ChunkUnits;
  }
  char16_t* const units_at = chunkNext_;
  chunkNext_ += units;
  chunkFree_ -= units;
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
