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
  for (const std::uint32_t row : rows) {
    const EntryRecord& record = index.entries[row];
    PlannedEntry plan;
    plan.row = row;
    plan.firstBlock = record.firstBlock;
    plan.byteLength = record.byteLength;
    plan.offset = record.firstBlock * blockSize;
    const SafeName safe = claims ? MakeSafeName(NameUnits(index.names[row])) : SafeName{};
    if (claims && safe.components.empty()) {
      plan.skipped = "its name is empty";
    } else if (blockSize == 0 && record.byteLength != 0) {
      plan.skipped = "the block size is 0, so its data has no place in the file";
    } else if (fileBytes && record.byteLength != 0 &&
               (plan.offset > *fileBytes || record.byteLength > *fileBytes - plan.offset)) {
      plan.skipped = "its data runs past the end of the file";
    } else if (claims) {
      bool claimedAnother = false;
      std::u16string path = JoinComponents(claims->Claim(safe.components, claimedAnother));
      plan.renamed = safe.changed || claimedAnother;
      if (path != NameUnits(index.names[row])) plan.path = std::move(path);
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

std::u16string_view PlannedPath(const PlannedEntry& plan, const CacheIndex& index) {
  return plan.path.empty() ? NameUnits(index.names[plan.row]) : std::u16string_view(plan.path);
}

std::vector<std::size_t> InFileOrder(const std::vector<PlannedEntry>& plans) {
  std::vector<std::size_t> order(plans.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&plans](std::size_t a, std::size_t b) { return plans[a].offset < plans[b].offset; });
  return order;
}

}  // namespace zentrel::unpack
