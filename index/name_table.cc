#include "index/name_table.h"

#include <algorithm>
#include <new>

#include "index/format.h"
#include "platform/memory_advice.h"

namespace zentrel {
namespace {

constexpr std::align_val_t ChunkAlignment{LargePageBytes};

}  // namespace

void NameTable::ChunkDeleter::operator()(char16_t* units) const { ::operator delete(units, ChunkAlignment); }

char16_t* NameTable::AppendUnits(std::uint16_t units) {
  char16_t* const at = AppendUnitsForOverwrite(units);
  std::fill_n(at, units, u'\0');
  return at;
}

char16_t* NameTable::AppendUnitsForOverwrite(std::uint16_t units) {
  // Even a name of no units gets a place, as a string's data does.
  if (units > chunkFree_ || chunkNext_ == nullptr) {
    // A new chunk; whatever the old one has left stays unused. A name is at most 1/64 of a chunk, so that
    // much at most is ever left over. The chunk is not zeroed: each name's units are filled as it is added.
    constexpr std::size_t ChunkBytes = ChunkUnits * sizeof(char16_t);
    std::unique_ptr<char16_t[], ChunkDeleter> chunk(static_cast<char16_t*>(::operator new(ChunkBytes, ChunkAlignment)));
    // The first chunk's first large page is left to small pages: an index of a few names touches a few of
    // them, where a large page would be zeroed whole (2 MiB, a good part of a small cache's whole run).
    // Names that fill it go on into large pages.
    const std::size_t smallPageBytes = chunks_.empty() ? LargePageBytes : 0;
    AdviseLargePages(reinterpret_cast<char*>(chunk.get()) + smallPageBytes, ChunkBytes - smallPageBytes);
    nextPlace_ = static_cast<std::uint64_t>(chunks_.size()) << ChunkShift;
    chunks_.push_back(std::move(chunk));
    chunkNext_ = chunks_.back().get();
    chunkFree_ = ChunkUnits;
  }
  char16_t* const at = chunkNext_;
  names_.push_back(static_cast<std::uint64_t>(units) << LengthShift | nextPlace_);
  chunkNext_ += units;
  chunkFree_ -= units;
  nextPlace_ += units;
  return at;
}

void NameTable::reserve(std::size_t rows) {
  names_.reserve(rows);
  AdviseLargePages(names_.data(), rows * sizeof(std::uint64_t));
}

std::uint64_t NameTable::StoredBytes() const {
  std::uint64_t bytes = 0;
  for (const std::uint64_t name : names_) bytes += NameCountBytes + 2 * (name >> LengthShift);
  return bytes;
}

NameTable NameTable::Clone() const {
  NameTable copy;
  copy.reserve(size());
  for (std::size_t row = 0; row < size(); ++row) copy.Append((*this)[row]);  // each fits, being a name already
  return copy;
}

bool NameTable::Append(std::u16string_view name) {
  if (name.size() > MaxNameUnits) return false;
  char16_t* units = AppendUnits(static_cast<std::uint16_t>(name.size()));
  std::copy(name.begin(), name.end(), units);
  return true;
}

}  // namespace zentrel
