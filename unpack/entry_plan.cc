#include "unpack/entry_plan.h"

#include <algorithm>
#include <numeric>

#include "text/name_text.h"
#include "unpack/safe_name.h"

namespace zentrel::unpack {

EntryPlans PlanEntries(const CacheIndex& index, const std::vector<std::uint32_t>& rows,
                       std::optional<std::uint64_t> fileBytes, NameClaims* claims, bool partial) {
  const std::uint64_t blockSize = index.header.blockSize();
  EntryPlans plans;
  plans.Reserve(rows.size());
  if (claims) {
    // Most entries below a folder bring one folder of their own at most (a tree of many files a folder
    // brings fewer): room for that many, which grows where deeper trees need more.
    const std::size_t inFolders =
        static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](std::uint32_t row) {
          const std::u16string_view name = NameUnits(index.names[row]);
          return name.find_first_of(u"/\\") != std::u16string_view::npos;
        }));
    claims->Reserve(rows.size(), inFolders);
  }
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
      std::u16string component(1, u'#');
      component.append(number.begin(), number.end());
      safe.components.push_back(std::move(component));
    }
    if (blockSize == 0 && record.byteLength != 0) {
      plan.Skip(SkipReason::NoBlockSize);
    } else if (fileBytes && record.byteLength != 0 &&
               (plan.offset > *fileBytes || record.byteLength > *fileBytes - plan.offset)) {
      // Data that begins inside the file has its first bytes there; data that begins past its end has none.
      if (partial && plan.offset < *fileBytes) {
        plan.byteLength = static_cast<std::uint32_t>(*fileBytes - plan.offset);
      } else {
        plan.Skip(SkipReason::PastEndOfFile);
      }
    }
    if (plan.skip() == SkipReason::None && claims) {
      bool claimedAnother = false;
      const std::u16string path = JoinComponents(claims->Claim(safe.components, claimedAnother));
      if (path != NameUnits(index.names[row])) plans.SetPath(row, path);
    }
    plans.Add(plan);
  }
  plans.Settle();
  return plans;
}

void EntryPlans::SetPath(std::uint32_t row, std::u16string_view path) {
  if (rowsWithPaths_.empty() || row > rowsWithPaths_.back()) {
    rowsWithPaths_.push_back(row);
    starts_.push_back(units_.size());
    units_.append(path);
  } else {
    later_[row] = std::u16string(path);
  }
}

std::u16string_view EntryPlans::PathOf(const PlannedEntry& plan, const CacheIndex& index) const {
  if (!later_.empty()) {
    if (const auto found = later_.find(plan.row); found != later_.end()) return found->second;
  }
  const auto found = std::lower_bound(rowsWithPaths_.begin(), rowsWithPaths_.end(), plan.row);
  if (found == rowsWithPaths_.end() || *found != plan.row) return NameUnits(index.names[plan.row]);
  const std::size_t k = static_cast<std::size_t>(found - rowsWithPaths_.begin());
  const std::uint64_t end = k + 1 < starts_.size() ? starts_[k + 1] : units_.size();
  return std::u16string_view(units_).substr(starts_[k], end - starts_[k]);
}

bool EntryPlans::Renamed(const PlannedEntry& plan) const {
  return later_.contains(plan.row) || std::binary_search(rowsWithPaths_.begin(), rowsWithPaths_.end(), plan.row);
}

std::string_view PlannedEntry::skipped() const {
  switch (skip()) {
    case SkipReason::None:
      return {};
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

std::vector<std::uint32_t> InFileOrder(const EntryPlans& plans, const CacheIndex& index) {
  const std::uint64_t blockSize = index.header.blockSize();
  const auto offsetOf = [&](std::uint32_t i) {
    const PlannedEntry& plan = plans[i];
    return plan.skip() == SkipReason::None ? plan.offset : index.entries[plan.row].firstBlock * blockSize;
  };
  // Positions are below 2^32, as the rows they plan are.
  std::vector<std::uint32_t> order(plans.size());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  // Sorted in place, ties by position (the order a stable sort gives, without its buffer).
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t at = offsetOf(a), bt = offsetOf(b);
    return at != bt ? at < bt : a < b;
  });
  return order;
}

}  // namespace zentrel::unpack
