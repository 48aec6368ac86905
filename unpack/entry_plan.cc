#include "unpack/entry_plan.h"

#include <algorithm>
#include <numeric>

#include "text/name_text.h"
#include "unpack/safe_name.h"

namespace zentrel::unpack {

std::vector<PlannedEntry> PlanEntries(const CacheIndex& index, const std::vector<std::uint32_t>& rows,
                                      std::optional<std::uint64_t> fileBytes, NameClaims* claims) {
  const std::uint64_t blockSize = index.header.blockSize();
  std::vector<PlannedEntry> plans;
  plans.reserve(rows.size());
  if (claims) claims->Reserve(rows.size());
  for (const std::uint32_t row : rows) {
    const EntryRecord& record = index.entries[row];
    PlannedEntry plan;
    plan.row = row;
    plan.byteLength = record.byteLength;
    plan.offset = record.firstBlock * blockSize;
    SafeName safe = claims ? MakeSafeName(NameUnits(index.names[row])) : SafeName{};
    if (claims && safe.components.empty()) {
      // A name with nothing in it gets its row as "#N", the pattern that selects it: its data is had all the
      // same, under a name that tells where it came from.
      const std::string number = std::to_string(row);
      safe.components.push_back(u"#" + std::u16string(number.begin(), number.end()));
      safe.changed = true;
    }
    if (blockSize == 0 && record.byteLength != 0) {
      plan.skip = SkipReason::NoBlockSize;
    } else if (fileBytes && record.byteLength != 0 &&
               (plan.offset > *fileBytes || record.byteLength > *fileBytes - plan.offset)) {
      plan.skip = SkipReason::PastEndOfFile;
    } else if (claims) {
      bool claimedAnother = false;
      std::u16string path = JoinComponents(claims->Claim(safe.components, claimedAnother));
      plan.renamed = safe.changed || claimedAnother;
      if (path != NameUnits(index.names[row])) plan.path = std::make_unique<std::u16string>(std::move(path));
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

std::u16string_view PlannedPath(const PlannedEntry& plan, const CacheIndex& index) {
  return plan.path ? std::u16string_view(*plan.path) : NameUnits(index.names[plan.row]);
}

std::string_view PlannedEntry::skipped() const {
  switch (skip) {
    case SkipReason::None:
      return {};
    case SkipReason::NoBlockSize:
      return "the block size is 0, so its data has no place in the file";
    case SkipReason::PastEndOfFile:
      return "its data runs past the end of the file";
  }
  return {};
}

std::vector<std::uint32_t> InFileOrder(const std::vector<PlannedEntry>& plans) {
  // Positions are below 2^32, as the rows they plan are.
  std::vector<std::uint32_t> order(plans.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  // Sorted in place, ties by position (the order a stable sort gives, without its buffer).
  std::sort(order.begin(), order.end(), [&plans](std::uint32_t a, std::uint32_t b) {
    return plans[a].offset != plans[b].offset ? plans[a].offset < plans[b].offset : a < b;
  });
  return order;
}

}  // namespace zentrel::unpack
