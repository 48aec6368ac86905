#include "unpack/entry_plan.h"

#include <algorithm>
#include <numeric>

#include "text/name_text.h"
#include "unpack/safe_name.h"

namespace zentrel::unpack {

std::vector<PlannedEntry> PlanEntries(const CacheIndex& index, const std::vector<std::uint32_t>& rows,
                                      std::optional<std::uint64_t> fileBytes, NameClaims* claims, bool partial) {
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
    const SafeName safe = claims ? MakeSafeName(NameUnits(index.names[row])) : SafeName{};
    if (claims && safe.components.empty()) {
      plan.skip = SkipReason::EmptyName;
    } else if (blockSize == 0 && record.byteLength != 0) {
      plan.skip = SkipReason::NoBlockSize;
    } else if (fileBytes && record.byteLength != 0 &&
               (plan.offset > *fileBytes || record.byteLength > *fileBytes - plan.offset)) {
      // Data that begins inside the file has its first bytes there; data that begins past its end has none.
      if (partial && plan.offset < *fileBytes) {
        plan.partial = true;
        plan.byteLength = static_cast<std::uint32_t>(*fileBytes - plan.offset);
      } else {
        plan.skip = SkipReason::PastEndOfFile;
      }
    }
    if (plan.skip == SkipReason::None && claims) {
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
    case SkipReason::EmptyName:
      return "its name is empty";
    case SkipReason::NoBlockSize:
      return "the block size is 0, so its data has no place in the file";
    case SkipReason::PastEndOfFile:
      return "its data runs past the end of the file";
  }
  return {};
}

EntryOutcome PartialOutcome(const PlannedEntry& plan, const CacheIndex& index) {
  return {EntryStatus::Partial,
          {},
          std::to_string(plan.byteLength) + " of " + std::to_string(index.entries[plan.row].byteLength) +
              " bytes; the rest lies past the end of the file"};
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
