#include "inspect/model/json_members.h"

#include <vector>

#include "inspect/model/block_ranges.h"
#include "text/name_text.h"

namespace zentrel::inspect {

void AddEntryMembers(RowObject& object, const CacheIndex& index, std::size_t row) {
  const EntryRecord& entry = index.entries[row];
  const std::u16string_view stored = index.names[row];
  const std::u16string_view units = NameUnits(stored);
  const std::uint32_t blockSize = index.header.blockSize();
  bool exact = true;
  object.Number("rowIndex", row)
      .Name("name", units, exact)
      .Bool("nameTerminated", IsTerminated(stored))
      .Number("firstBlock", entry.firstBlock)
      .Number("byteLength", entry.byteLength)
      .OptionalNumber(
          "blocks", blockSize == 0 ? std::nullopt : std::optional<std::uint64_t>(EntryBlocks(entry, blockSize).count));
  // The units themselves, when the string could not carry every one of them.
  if (!exact) object.Value("nameUnits", std::vector<std::uint16_t>(units.begin(), units.end()));
}

void AddExtentMembers(RowObject& object, const CacheIndex& index, std::size_t row) {
  object.Number("rowIndex", row)
      .Number("firstBlock", index.extents[row].firstBlock)
      .Number("blockCount", index.extents[row].blockCount);
}

}  // namespace zentrel::inspect
