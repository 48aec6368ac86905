#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "index/cache_index.h"
#include "text/text_output.h"
#include "unpack/manifest.h"

namespace zentrel::unpack {

// -l: one row per selected entry (index, first block, length, name), with the path it would be written to
// when that is not its name, or why it would be skipped; then the count and the bytes. The columns are
// sized from every selected row first (Fit), so that each entry can be written as soon as it is planned.
class ListingWriter {
 public:
  ListingWriter(TextOutput& out, const CacheIndex& index);
  // Widens the columns to hold `row`; before Begin.
  void Fit(std::uint32_t row);
  // The heading.
  void Begin();
  void Write(const PlannedEntry& plan, const EntryPlans& plans);
  void Finish();

 private:
  using Cells = std::array<std::string, 3>;
  Cells CellsOf(std::uint32_t row) const;
  void WriteCells(const Cells& cells);

  TextOutput& out_;
  const CacheIndex& index_;
  std::array<std::size_t, 3> widths_{};
  std::size_t entries_ = 0;
  std::uint64_t bytes_ = 0;
};

// Each entry that was written under a path other than its name: `entry 5 "../x" written as "x"`.
void WriteRenamings(TextOutput& out, const RunRecord& record, const CacheIndex& index);

// One line: what an extraction or a test came to.
void WriteSummary(TextOutput& out, const RunRecord& record, const CacheIndex& index);

}  // namespace zentrel::unpack
