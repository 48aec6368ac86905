/*
 * Checks one loaded index against its figures and save plan, and gathers each fault found as a
 * finding: a kind, a sentence and, for faults about rows, the row numbers. Checker goes from the
 * header to the stored size, the save plan, the rows as block ranges, and last the rows as bytes
 * of the file. The later stages depend on earlier facts: row checks need a block size other than
 * 0, and byte checks need ScopeOfDataChecks to apply. The stages share nothing but their inputs
 * and the growing list, so the order of the stages is the order of the findings.
 */
#include "inspect/index_check.h"

#include "index/format.h"
#include "inspect/block_ranges.h"
#include "inspect/number_text.h"

namespace zentrel {
namespace {

// "entry 3 (blocks 10-12)", a row named for a finding's message.
std::string EntryText(std::size_t row, const BlockRange& blocks) {
  return "entry " + std::to_string(row) + " (" + DescribeBlocks(blocks) + ")";
}

std::string ExtentText(std::size_t row, const BlockRange& blocks) {
  return "extent " + std::to_string(row) + " (" + DescribeBlocks(blocks) + ")";
}

// "1 entry", "2 entries".
std::string Rows(std::size_t count, std::string_view one, std::string_view several) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : several);
}

// "bytes 4096-14095", the bytes [start, end).
std::string DescribeBytes(std::uint64_t start, std::uint64_t end) {
  // The last byte is printed as end - 1, so `end` must be greater than `start`; an `end` of 0
  // would wrap to a huge number.
  return "bytes " + std::to_string(start) + "-" + std::to_string(end - 1);
}

// Keeps references to its three inputs, which must outlive it, and is meant for a single Run.
class Checker {
 public:
  Checker(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan)
      : index_(index), figures_(figures), plan_(plan) {}

  // Moves the list out at the end, so a second call would not start from a known list.
  std::vector<Finding> Run() {
    CheckHeader();
    CheckIndexFitsItsArea();
    CheckSave();
    // CheckRows dereferences figures_.indexAreaBlocks without a test of its own and turns byte
    // lengths into blocks, so it relies on this guard.
    if (index_.header.blockSize() != 0) CheckRows();
    // The scope test also establishes that the file's length is known, which CheckData
    // dereferences unchecked.
    if (ScopeOfDataChecks(index_, figures_).applies) CheckData();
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

  void CheckIndexFitsItsArea() {
    const std::string size = std::to_string(figures_.indexBytes) + " bytes";
    // An index that fills its area exactly fits: 8192 bytes in an area of 8192 give no finding,
    // 8193 do.
    if (figures_.indexBytes > index_.header.indexAreaBytes()) {
      Add("index-exceeds-area", "the index takes " + size + ", more than its area of " +
                                    std::to_string(index_.header.indexAreaBytes()) + " bytes");
    }
  }

  // What an extraction would do to the index, so that the check and the extractor never disagree.
  void CheckSave() {
    if (plan_.refused) {
      Add("save-refused", "a save would be refused, writing nothing: " + plan_.refusal);
      // A refused save writes nothing, so there is no growth to report after it.
      return;
    }
    if (!plan_.areaGrows) return;
    const TrimCounts& counts = plan_.counts;
    const std::uint64_t areaBlocks = BlocksFor(plan_.areaBytesAfter, index_.header.blockSize());
    // The counts go into the sentence and also onto the finding as `trims`, so that they can be
    // had without parsing the text.
    Add("save-grows-area", "a save would grow the index area from " + std::to_string(plan_.areaBytesBefore) + " to " +
                               std::to_string(plan_.areaBytesAfter) + " bytes (" + DescribeBlocks({0, areaBlocks}) +
                               "), removing " + Rows(counts.entriesRemoved, "entry", "entries") + " and " +
                               Rows(counts.extentsRemoved, "extent", "extents") + " and shortening " +
                               Rows(counts.entriesShortened, "entry", "entries") + " and " +
                               Rows(counts.extentsShortened, "extent", "extents"))
        .trims = counts;
  }

  void CheckRows() {
    const std::uint32_t blockSize = index_.header.blockSize();
    // Both vectors keep the order of the index's tables, so a position in them, and in the
    // overlaps found from them, is the row number that a finding carries.
    std::vector<BlockRange> entries;
    entries.reserve(index_.entries.size());
    for (const EntryRecord& entry : index_.entries) entries.push_back(EntryBlocks(entry, blockSize));
    std::vector<BlockRange> extents;
    extents.reserve(index_.extents.size());
    for (const BlockExtent& extent : index_.extents) extents.push_back(ExtentBlocks(extent));

    const std::uint64_t areaBlocks = *figures_.indexAreaBlocks;
    const std::string area = "the index area (" + DescribeBlocks({0, areaBlocks}) + ")";
    for (std::size_t row = 0; row < entries.size(); ++row) {
      // The area starts at block 0, so comparing the first block is enough: with an area of 4
      // blocks, a row starting at block 3 is reported and one starting at block 4 is not.
      if (entries[row].first < areaBlocks) {
        Add("entry-in-index-area", EntryText(row, entries[row]) + " lies in " + area).entry = row;
      }
    }
    for (std::size_t row = 0; row < extents.size(); ++row) {
      if (extents[row].first < areaBlocks) {
        Add("extent-in-index-area", ExtentText(row, extents[row]) + " lies in " + area).extent = row;
      }
    }

    for (const Overlap& overlap : OverlapsWithin(entries)) {
      Finding& finding = Add("entries-overlap", EntryText(overlap.row, entries[overlap.row]) + " overlaps " +
                                                    EntryText(overlap.other, entries[overlap.other]));
      finding.entry = overlap.row;
      finding.otherEntry = overlap.other;
    }
    // The argument order decides the meaning of each overlap: `row` is an extent here and `other`
    // an entry, and the fields below are filled to match.
    for (const Overlap& overlap : OverlapsBetween(extents, entries)) {
      Finding& finding = Add("extent-overlaps-entry", ExtentText(overlap.row, extents[overlap.row]) + " overlaps " +
                                                          EntryText(overlap.other, entries[overlap.other]));
      finding.extent = overlap.row;
      finding.entry = overlap.other;
    }
    for (const Overlap& overlap : OverlapsWithin(extents)) {
      Finding& finding = Add("extents-overlap", ExtentText(overlap.row, extents[overlap.row]) + " overlaps " +
                                                    ExtentText(overlap.other, extents[overlap.other]));
      finding.extent = overlap.row;
      finding.otherExtent = overlap.other;
    }

    // A zero capacity has its own finding; every row would otherwise repeat it.
    if (index_.header.capacityBytes() == 0) return;
    const std::uint64_t capacityBlocks = *figures_.capacityBlocks;
    const std::string capacity = "the capacity of " + std::to_string(capacityBlocks) + " whole blocks";
    for (std::size_t row = 0; row < entries.size(); ++row) {
      // end() is one past the last block. With a capacity of 100 blocks, blocks 98-99 end at 100
      // and fit, while blocks 98-100 end at 101 and are reported.
      if (entries[row].end() > capacityBlocks) {
        Add("entry-beyond-capacity", EntryText(row, entries[row]) + " reaches past " + capacity).entry = row;
      }
    }
    for (std::size_t row = 0; row < extents.size(); ++row) {
      if (extents[row].end() > capacityBlocks) {
        Add("extent-beyond-capacity", ExtentText(row, extents[row]) + " reaches past " + capacity).extent = row;
      }
    }
  }

  // The file holds the data: every row's blocks must lie within it, and no entry's data may begin inside
  // the index that the file stores at its start.
  void CheckData() {
    const std::uint64_t blockSize = index_.header.blockSize();
    const std::uint64_t fileBytes = *figures_.fileBytes;
    const std::string fileEnd = "the end of the file at byte " + std::to_string(fileBytes);
    const std::string stored = "the index as stored (" + DescribeBytes(0, figures_.indexBytes) + ")";
    for (std::size_t row = 0; row < index_.entries.size(); ++row) {
      const EntryRecord& entry = index_.entries[row];
      if (entry.byteLength == 0) continue;  // no data to hold
      const BlockRange blocks = EntryBlocks(entry, index_.header.blockSize());
      const std::uint64_t start = entry.firstBlock * blockSize;  // both below 2^32: no wrap, nor below
      const std::uint64_t end = start + entry.byteLength;
      // The stored index begins at byte 0, so the start alone decides. With blocks of 4096 bytes
      // and an index of 9000, data from block 2 starts at 8192 and is reported; from block 3 it
      // starts at 12288 and is not.
      if (start < figures_.indexBytes) {
        Add("entry-overlaps-index",
            EntryText(row, blocks) + " has its data at " + DescribeBytes(start, end) + ", inside " + stored)
            .entry = row;
      }
      // Measured by the entry's bytes, not its whole blocks, so a file may stop partway through
      // the last block. Data of 10000 bytes at 8192 ends at 18192, and a file of exactly that
      // length holds it. One entry can get this finding and the one above.
      if (end > fileBytes) {
        Add("entry-beyond-end-of-file",
            EntryText(row, blocks) + " has its data at " + DescribeBytes(start, end) + ", past " + fileEnd)
            .entry = row;
      }
    }
    for (std::size_t row = 0; row < index_.extents.size(); ++row) {
      const BlockRange blocks = ExtentBlocks(index_.extents[row]);
      if (blocks.count == 0) continue;
      // Widened before the multiplication, because a product of 2^64 would wrap to 0 in 64 bits
      // and pass the test. An extent has no byte length, so its last block must be in the file
      // whole.
      const Wide128 end = static_cast<Wide128>(blocks.end()) * blockSize;
      if (end > fileBytes) {
        Add("extent-beyond-end-of-file",
            ExtentText(row, blocks) + " ends at byte " + Decimal(end) + ", past " + fileEnd)
            .extent = row;
      }
    }
  }

  // The reference lets the caller fill in row numbers, and holds only until the next Add, since
  // growing the vector may move its elements.
  Finding& Add(std::string kind, std::string message) {
    findings_.push_back({.kind = std::move(kind), .message = std::move(message)});
    return findings_.back();
  }

  const CacheIndex& index_;
  const IndexFigures& figures_;
  const SavePlan& plan_;
  std::vector<Finding> findings_;
};

}  // namespace

// The tests go from the most basic obstacle on, and the first that holds gives the reason. The
// missing length must be ruled out before the comparison that dereferences it.
DataCheckScope ScopeOfDataChecks(const CacheIndex& index, const IndexFigures& figures) {
  if (!figures.knownVersion) return {false, "the tables were not read, so nothing was checked against the file's data"};
  if (index.header.blockSize() == 0) return {false, "the block size is 0, so no row can be placed in the file"};
  if (!figures.fileBytes) return {false, "the file's length is unknown, so no row was checked against its end"};
  // Padding up to a sector is not taken for data: were a sector 512 bytes, an index of 1000 bytes
  // would need a file longer than 1024.
  if (*figures.fileBytes <= RoundUpToSector(figures.indexBytes)) {
    return {false,
            "the file holds its index alone (an extracted index file), so the entries' data is not in it "
            "and was not checked"};
  }
  // The file is longer than the rounded-up index here, so the subtraction cannot wrap. The figure
  // includes any padding after the index.
  return {true, "the file holds " + std::to_string(*figures.fileBytes - figures.indexBytes) +
                    " bytes after its index: every row was checked against its end"};
}

std::vector<Finding> CheckIndex(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan) {
  return Checker(index, figures, plan).Run();
}

}  // namespace zentrel
