#include "inspect/index_check.h"

#include "inspect/block_ranges.h"
#include "inspect/number_text.h"

namespace zentrel {
namespace {

std::string Entry(std::size_t row, const BlockRange& blocks) {
  return "entry " + std::to_string(row) + " (" + DescribeBlocks(blocks) + ")";
}

std::string Extent(std::size_t row, const BlockRange& blocks) {
  return "extent " + std::to_string(row) + " (" + DescribeBlocks(blocks) + ")";
}

class Checker {
 public:
  Checker(const CacheIndex& index, const IndexFigures& figures) : index_(index), figures_(figures) {}

  std::vector<Finding> Run() {
    CheckHeader();
    CheckExtentOfIndex();
    if (index_.header.blockSize() != 0) CheckRows();
    return std::move(findings_);
  }

 private:
  void CheckHeader() {
    const IndexHeader& header = index_.header;
    if (!figures_.knownVersion) {
      Add("unknown-version", "the version " + Hex(header.version()) + " is unknown, so only the header was read");
    }
    if (header.flags() & FlagSaveInProgress) {
      Add("save-in-progress", "the save-in-progress flag is set: the last save did not finish");
    }
    if (header.blockSize() == 0) Add("zero-block-size", "the block size is 0");
    if (header.capacityBytes() == 0) Add("zero-capacity", "the capacity is 0");
  }

  void CheckExtentOfIndex() {
    const std::string size = std::to_string(figures_.indexBytes) + " bytes";
    if (figures_.indexBytes > index_.header.indexAreaBytes()) {
      Add("index-exceeds-area", "the index takes " + size + ", more than its area of " +
                                    std::to_string(index_.header.indexAreaBytes()) + " bytes");
    }
  }

  void CheckRows() {
    const std::uint32_t blockSize = index_.header.blockSize();
    std::vector<BlockRange> entries;
    entries.reserve(index_.entries.size());
    for (const EntryRecord& entry : index_.entries) entries.push_back(EntryBlocks(entry, blockSize));
    std::vector<BlockRange> extents;
    extents.reserve(index_.extents.size());
    for (const BlockExtent& extent : index_.extents) extents.push_back(ExtentBlocks(extent));

    const std::uint64_t areaBlocks = *figures_.indexAreaBlocks;
    const std::string area = "the index area (" + DescribeBlocks({0, areaBlocks}) + ")";
    for (std::size_t row = 0; row < entries.size(); ++row) {
      if (entries[row].first < areaBlocks) {
        Add("entry-in-index-area", Entry(row, entries[row]) + " lies in " + area).entry = row;
      }
    }
    for (std::size_t row = 0; row < extents.size(); ++row) {
      if (extents[row].first < areaBlocks) {
        Add("extent-in-index-area", Extent(row, extents[row]) + " lies in " + area).extent = row;
      }
    }

    for (const Overlap& overlap : OverlapsWithin(entries)) {
      Finding& finding = Add("entries-overlap", Entry(overlap.row, entries[overlap.row]) + " overlaps " +
                                                    Entry(overlap.other, entries[overlap.other]));
      finding.entry = overlap.row;
      finding.otherEntry = overlap.other;
    }
    for (const Overlap& overlap : OverlapsBetween(extents, entries)) {
      Finding& finding = Add("extent-overlaps-entry", Extent(overlap.row, extents[overlap.row]) + " overlaps " +
                                                          Entry(overlap.other, entries[overlap.other]));
      finding.extent = overlap.row;
      finding.entry = overlap.other;
    }
    for (const Overlap& overlap : OverlapsWithin(extents)) {
      Finding& finding = Add("extents-overlap", Extent(overlap.row, extents[overlap.row]) + " overlaps " +
                                                    Extent(overlap.other, extents[overlap.other]));
      finding.extent = overlap.row;
      finding.otherExtent = overlap.other;
    }

    // A zero capacity has its own finding; every row would otherwise repeat it.
    if (index_.header.capacityBytes() == 0) return;
    const std::uint64_t capacityBlocks = *figures_.capacityBlocks;
    const std::string capacity = "the capacity of " + std::to_string(capacityBlocks) + " whole blocks";
    for (std::size_t row = 0; row < entries.size(); ++row) {
      if (entries[row].end() > capacityBlocks) {
        Add("entry-beyond-capacity", Entry(row, entries[row]) + " reaches past " + capacity).entry = row;
      }
    }
    for (std::size_t row = 0; row < extents.size(); ++row) {
      if (extents[row].end() > capacityBlocks) {
        Add("extent-beyond-capacity", Extent(row, extents[row]) + " reaches past " + capacity).extent = row;
      }
    }
  }

  Finding& Add(std::string kind, std::string message) {
    findings_.push_back({.kind = std::move(kind), .message = std::move(message)});
    return findings_.back();
  }

  const CacheIndex& index_;
  const IndexFigures& figures_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckIndex(const CacheIndex& index, const IndexFigures& figures) {
  return Checker(index, figures).Run();
}

}  // namespace zentrel
