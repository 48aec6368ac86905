#include "inspect/diff/data_comparison.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "inspect/model/index_check.h"

namespace zentrel::inspect {
namespace {

// Each side reads this much at a time.
constexpr std::uint32_t PieceBytes = 256 * 1024;

// One entry's data in its file: where it begins, and how much of it the file holds.
struct DataPlace {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t held = 0;
};

DataPlace PlaceOf(const DataSide& data, std::size_t row) {
  const EntryRecord& entry = data.side.index.entries[row];
  DataPlace place;
  place.offset = std::uint64_t{entry.firstBlock} * data.side.index.header.blockSize();  // below 2^64
  place.length = entry.byteLength;
  const std::uint64_t fileBytes = *data.side.figures.fileBytes;
  place.held = place.offset < fileBytes ? std::min(place.length, fileBytes - place.offset) : 0;
  return place;
}

// Reads up to `count` bytes, as many as the file holds; false when a read fails.
bool ReadPiece(File& file, std::uint8_t* to, std::uint32_t count, std::uint32_t& got) {
  got = 0;
  while (got < count) {
    std::uint32_t moved = 0;
    if (!file.Read(to + got, count - got, moved)) return false;
    if (moved == 0) break;
    got += moved;
  }
  return true;
}

class DataComparer {
 public:
  DataComparer(const DataSide& older, const DataSide& newer)
      : older_(older),
        newer_(newer),
        oldPiece_(new std::uint8_t[PieceBytes]),
        newPiece_(new std::uint8_t[PieceBytes]) {}

  // Compares one matched pair; false, with the failure in `result`, when a seek or a read failed.
  bool Compare(std::uint32_t oldRow, std::uint32_t newRow, DataComparison& result) {
    const DataPlace oldPlace = PlaceOf(older_, oldRow);
    const DataPlace newPlace = PlaceOf(newer_, newRow);
    std::uint64_t oldHeld = oldPlace.held;
    std::uint64_t newHeld = newPlace.held;
    if (oldHeld != 0 && !older_.file->Seek(oldPlace.offset)) return Failed(older_, result);
    if (newHeld != 0 && !newer_.file->Seek(newPlace.offset)) return Failed(newer_, result);
    ++result.entriesCompared;
    DataDifference difference{.oldRow = oldRow, .newRow = newRow};
    for (std::uint64_t done = 0;;) {
      const std::uint64_t both = std::min(oldHeld, newHeld);
      if (done == both) {
        if (oldHeld == newHeld) return true;  // the same bytes, as far as both files hold them
        difference.offset = done;
        difference.ending = oldHeld < newHeld ? DataDifference::Ending::OldEnds : DataDifference::Ending::NewEnds;
        break;
      }
      const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(PieceBytes, both - done));
      std::uint32_t oldGot = 0;
      std::uint32_t newGot = 0;
      if (!ReadPiece(*older_.file, oldPiece_.get(), count, oldGot)) return Failed(older_, result);
      if (!ReadPiece(*newer_.file, newPiece_.get(), count, newGot)) return Failed(newer_, result);
      // A file that has become shorter since its index was loaded ends its data where it ends now.
      if (oldGot < count) oldHeld = done + oldGot;
      if (newGot < count) newHeld = done + newGot;
      const std::uint32_t common = std::min(oldGot, newGot);
      const auto mismatch = std::mismatch(oldPiece_.get(), oldPiece_.get() + common, newPiece_.get());
      if (mismatch.first != oldPiece_.get() + common) {
        difference.offset = done + static_cast<std::uint64_t>(mismatch.first - oldPiece_.get());
        break;
      }
      done += common;
    }
    difference.oldCut = oldHeld < oldPlace.length;
    difference.newCut = newHeld < newPlace.length;
    result.differences.push_back(difference);
    return true;
  }

 private:
  static bool Failed(const DataSide& data, DataComparison& result) {
    result.failure = std::string(data.shownPath) + ": a read of the entries' data failed";
    return false;
  }

  const DataSide& older_;
  const DataSide& newer_;
  std::unique_ptr<std::uint8_t[]> oldPiece_;
  std::unique_ptr<std::uint8_t[]> newPiece_;
};

// Why the data of `data` cannot be compared, or nothing.
std::optional<std::string> Unreadable(const DataSide& data) {
  const DataCheckScope scope = ScopeOfDataChecks(data.side.index, data.side.figures);
  if (!scope.applies) return std::string(data.shownPath) + ": " + scope.reason;
  if (data.file == nullptr) return std::string(data.shownPath) + ": the file is not open";
  return std::nullopt;
}

}  // namespace

DataComparison CompareEntryData(const DataSide& older, const DataSide& newer, const RowMatch& entries) {
  DataComparison result;
  for (const DataSide* data : {&older, &newer}) {
    if (std::optional<std::string> why = Unreadable(*data)) {
      result.reason = std::move(*why);
      return result;
    }
  }
  result.compared = true;
  DataComparer comparer(older, newer);
  for (std::uint32_t row = 0; row < entries.newOfOld.size(); ++row) {
    if (!entries.Matched(row)) continue;
    if (!comparer.Compare(row, entries.newOfOld[row], result)) return result;
  }
  return result;
}

void CountDataChanges(const DataComparison& data, const DiffSide& older, const DiffSide& newer, RowCounts& counts) {
  for (const DataDifference& difference : data.differences) {
    // The entry's other changes are counted already; it counts as changed once.
    const unsigned others = EntryChanges(older.index, difference.oldRow, newer.index, difference.newRow);
    counts.CountChanges(RowChange::DataChanged);
    if (others != 0) --counts.changed;
  }
}

}  // namespace zentrel::inspect
