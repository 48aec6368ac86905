/*
 * Checks a loaded index against its own header, the planned save and the length of its file, and
 * words what it finds. Checker goes from the header to the rows and then to the file's data,
 * leaving out a stage when the block size or the length it measures with is missing. Findings
 * keeps the results in runs of one kind, so that a million alike cost little more than their row
 * numbers. CheckedIndex makes a finding's sentence when asked, looking its rows up again, so the
 * index must still be the one that was checked.
 */
#include "inspect/model/index_check.h"

#include <algorithm>

#include "index/format.h"
#include "inspect/model/block_ranges.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

// "entry 3 (blocks 10-12)", a row named for a finding's message.
void AppendRow(std::string& out, std::string_view table, std::size_t row, const BlockRange& blocks) {
  out += table;
  out += ' ';
  AppendDecimal(out, row);
  out += " (";
  AppendBlocks(out, blocks);
  out += ')';
}

// "1 entry", "2 entries".
std::string Rows(std::size_t count, std::string_view one, std::string_view several) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : several);
}

// "bytes 4096-14095", the bytes [start, end).
void AppendBytes(std::string& out, std::uint64_t start, std::uint64_t end) {
  out += "bytes ";
  AppendDecimal(out, start);
  out += '-';
  // The last byte is shown, not the end, so the range must not be empty: with `end` at 0 the
  // subtraction would wrap. The callers give an entry with data, or an index that some entry
  // starts inside.
  AppendDecimal(out, end - 1);
}

std::uint64_t EntryStart(const EntryRecord& entry, std::uint64_t blockSize) {
  return entry.firstBlock * blockSize;  // both below 2^32: no wrap
}

class Checker {
 public:
  Checker(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan)
      : index_(index), figures_(figures), plan_(plan) {}

  // To be called once, since the findings are moved out at the end. The order of the checks is the
  // order of the findings, and checking one kind after another lets neighbours share a run.
  Findings Run() {
    CheckHeader();
    if (figures_.indexBytes > index_.header.indexAreaBytes()) Add(FindingKind::IndexExceedsArea);
    if (plan_.refused) {
      Add(FindingKind::SaveRefused);
    } else if (plan_.areaGrows) {
      Add(FindingKind::SaveGrowsArea);
    }
    if (DataChecksNeedTheUnknownLength()) Add(FindingKind::FileLengthUnknown);
    if (index_.header.blockSize() != 0) CheckRows();
    if (ScopeOfDataChecks(index_, figures_).applies) CheckData();
    return std::move(findings_);
  }

 private:
  void CheckHeader() {
    const IndexHeader& header = index_.header;
    if (!figures_.knownVersion) Add(FindingKind::UnknownVersion);
    if (header.flags() & FlagSaveInProgress) Add(FindingKind::SaveInProgress);
    if (header.blockSize() == 0) Add(FindingKind::ZeroBlockSize);
    if (header.capacityBytes() == 0) Add(FindingKind::ZeroCapacity);
  }

  void CheckRows() {
    const std::uint32_t blockSize = index_.header.blockSize();
    const EntryBlockRanges entries(index_.entries, blockSize);
    const ExtentBlockRanges extents(index_.extents);

    // The optional is read without a test: the figures must hold it whenever the block size is not
    // 0, the only case in which Run comes here.
    const std::uint64_t areaBlocks = *figures_.indexAreaBlocks;
    // The area starts at block 0, so the first block alone decides: with 4 blocks in the area, a
    // row that starts at 3 is in it and one that starts at 4 is not.
    const auto inArea = [areaBlocks](const BlockRange& range) { return range.first < areaBlocks; };
    AddForRows(entries, FindingKind::EntryInIndexArea, &Finding::entry, inArea);
    AddForRows(extents, FindingKind::ExtentInIndexArea, &Finding::extent, inArea);

    // A row is paired with one partner rather than with all it overlaps: entries on blocks 0-9,
    // 2-3 and 5-6 give two findings, both against the first.
    AddOverlaps(OverlapsWithin(entries), FindingKind::EntriesOverlap, &Finding::entry, &Finding::otherEntry);
    // The extents are the probes, so `row` of each overlap is an extent and `other` an entry. The
    // two field pointers have to stand in that order, or the message would look the numbers up in
    // the wrong tables.
    AddOverlaps(OverlapsBetween(extents, entries), FindingKind::ExtentOverlapsEntry, &Finding::extent, &Finding::entry);
    AddOverlaps(OverlapsWithin(extents), FindingKind::ExtentsOverlap, &Finding::extent, &Finding::otherExtent);

    // A zero capacity has its own finding; every row would otherwise repeat it.
    if (index_.header.capacityBytes() == 0) return;
    const std::uint64_t capacityBlocks = *figures_.capacityBlocks;
    // The end is exclusive: of 100 whole blocks, a row at 98 with 2 blocks ends at 100 and fits,
    // while one with 3 ends at 101 and is reported.
    const auto beyond = [capacityBlocks](const BlockRange& range) { return range.end() > capacityBlocks; };
    AddForRows(entries, FindingKind::EntryBeyondCapacity, &Finding::entry, beyond);
    AddForRows(extents, FindingKind::ExtentBeyondCapacity, &Finding::extent, beyond);
  }

  // A finding of `kind` for each row of `ranges` that `applies` picks, naming it as `row` (an entry or an
  // extent).
  template <typename Ranges, typename Test>
  void AddForRows(const Ranges& ranges, FindingKind kind, std::uint32_t Finding::*row, const Test& applies) {
    // RunFor reserves room for this many rows when the first finding of the kind opens a run, so
    // that the list is not copied as it grows.
    findings_.Expect(kind, ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (applies(ranges[i])) findings_.Add(kind, row, Row(i));
    }
  }

  // A finding of `kind` for each overlap, naming its two rows as `row` and `other`.
  void AddOverlaps(std::vector<Overlap> overlaps, FindingKind kind, std::uint32_t Finding::*row,
                   std::uint32_t Finding::*other) {
    findings_.AddPairs(kind, row, other, std::move(overlaps));
  }

  // Whether the checks against the file's end would be made but for its length, which the system does not
  // tell (a pipe, a device): nothing then says whether the file is a cache that holds its data or an
  // extracted index, nor where its data ends. An unknown version and a block size of 0 have findings of
  // their own, and rows without data need no file at all.
  bool DataChecksNeedTheUnknownLength() const {
    if (figures_.fileBytes || !figures_.knownVersion || index_.header.blockSize() == 0) return false;
    const auto hasData = [](const EntryRecord& entry) { return entry.byteLength != 0; };
    const auto hasBlocks = [](const BlockExtent& extent) { return extent.blockCount != 0; };
    return std::any_of(index_.entries.begin(), index_.entries.end(), hasData) ||
           std::any_of(index_.extents.begin(), index_.extents.end(), hasBlocks);
  }

  // The file holds the data: every row's blocks must lie within it, and no entry's data may begin inside
  // the index that the file stores at its start.
  void CheckData() {
    const std::uint64_t blockSize = index_.header.blockSize();
    // Read without a test because ScopeOfDataChecks, asked before in Run, does not apply when the
    // length is unknown.
    const std::uint64_t fileBytes = *figures_.fileBytes;
    // An extracted index holds no data: every entry lies past its end.
    findings_.Expect(FindingKind::EntryBeyondEndOfFile, index_.entries.size());
    for (std::size_t row = 0; row < index_.entries.size(); ++row) {
      const EntryRecord& entry = index_.entries[row];
      if (entry.byteLength == 0) continue;  // no data to hold
      const std::uint64_t start = EntryStart(entry, blockSize);
      // The index is stored from byte 0, so data touches it exactly when it starts below the
      // index's end. This measures the bytes the index takes, where CheckRows measures the area
      // set aside for it, so one entry can get both findings.
      if (start < figures_.indexBytes) findings_.Add(FindingKind::EntryOverlapsIndex, &Finding::entry, Row(row));
      // An entry is measured to its last byte, not to the end of its last block: with blocks of
      // 4096, one at block 3 with 5000 bytes ends at 17288, so a file of that length holds it.
      if (start + entry.byteLength > fileBytes) {
        findings_.Add(FindingKind::EntryBeyondEndOfFile, &Finding::entry, Row(row));
      }
    }
    findings_.Expect(FindingKind::ExtentBeyondEndOfFile, index_.extents.size());
    for (std::size_t row = 0; row < index_.extents.size(); ++row) {
      const BlockRange blocks = ExtentBlocks(index_.extents[row]);
      if (blocks.count == 0) continue;
      // An extent is counted in blocks, so its last block must fit whole. Its end can come near
      // 2^33 blocks, and a block size near 2^32 would then take the product past 64 bits.
      if (static_cast<Wide128>(blocks.end()) * blockSize > fileBytes) {
        findings_.Add(FindingKind::ExtentBeyondEndOfFile, &Finding::extent, Row(row));
      }
    }
  }

  static std::uint32_t Row(std::size_t row) { return static_cast<std::uint32_t>(row); }

  void Add(FindingKind kind) { findings_.Add(kind); }

  const CacheIndex& index_;
  const IndexFigures& figures_;
  const SavePlan& plan_;
  Findings findings_;
};

}  // namespace

const Findings::Run& Findings::RunAt(std::size_t i) const {
  // The last run that starts at or before i.
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), i, [](std::size_t at, const Run& run) { return at < run.start; });
  // Needs i below the number of findings, so that there is a run to step back to. With runs that
  // start at 0, 1 and 4, finding 3 stops the search at the run at 4, and the one before it holds
  // the finding at offset 2.
  return *(after - 1);
}

Finding Findings::operator[](std::size_t i) const {
  const Run& run = RunAt(i);
  return run.At(i - run.start);
}

bool Findings::Has(FindingKind kind) const {
  return std::any_of(runs_.begin(), runs_.end(), [kind](const Run& run) { return run.kind == kind; });
}

// Gives the run that the next finding belongs to, with that finding already counted, so a caller
// with a row or pair must store it right after. A new run starts whenever the kind or either field
// pointer differs from the last run's. A kind that comes back later gets another run, since the
// runs have to stay in the order of the findings.
Findings::Run& Findings::RunFor(FindingKind kind, std::uint32_t Finding::*field, std::uint32_t Finding::*otherField) {
  if (runs_.empty() || runs_.back().kind != kind || runs_.back().field != field ||
      runs_.back().otherField != otherField) {
    runs_.push_back({.kind = kind, .field = field, .otherField = otherField, .start = size_});
    if (expected_ && expected_->kind == kind) {
      if (otherField != nullptr) {
        runs_.back().pairs.reserve(expected_->count);
      } else {
        runs_.back().rows.reserve(expected_->count);
      }
      expected_.reset();
    }
  }
  ++size_;
  ++runs_.back().count;
  return runs_.back();
}

void Findings::Add(FindingKind kind) { RunFor(kind, nullptr, nullptr); }

// Rows in step are kept as a first row and a count. Rows 5, 6 and 7 leave `rows` empty with
// `firstRow` at 5; a 9 in place of 8 then writes out 5, 6 and 7 and adds 9, and from there each
// row is stored.
void Findings::Add(FindingKind kind, std::uint32_t Finding::*field, std::uint32_t row) {
  Run& run = RunFor(kind, field, nullptr);
  const std::size_t at = run.count - 1;
  if (run.rows.empty()) {
    if (at == 0) {
      run.firstRow = row;
      return;
    }
    if (row == run.firstRow + at) return;
    // The first row out of step: the rows so far are written out, and every row from now on.
    if (run.rows.capacity() < at + 1) run.rows.reserve(at + 1);
    for (std::size_t i = 0; i < at; ++i) run.rows.push_back(static_cast<std::uint32_t>(run.firstRow + i));
  }
  run.rows.push_back(row);
}

void Findings::Add(FindingKind kind, std::uint32_t Finding::*field, std::uint32_t row,
                   std::uint32_t Finding::*otherField, std::uint32_t other) {
  RunFor(kind, field, otherField).pairs.push_back({row, other});
}

void Findings::AddPairs(FindingKind kind, std::uint32_t Finding::*field, std::uint32_t Finding::*otherField,
                        std::vector<Overlap> pairs) {
  // An empty run would make Has report a kind that has no findings.
  if (pairs.empty()) return;
  const bool continues = !runs_.empty() && runs_.back().kind == kind && runs_.back().field == field &&
                         runs_.back().otherField == otherField;
  if (!continues) {
    runs_.push_back(
        {.kind = kind, .field = field, .otherField = otherField, .start = size_, .pairs = std::move(pairs)});
    // The size is taken from the run, since `pairs` has been moved from by now.
    size_ += runs_.back().pairs.size();
    runs_.back().count = runs_.back().pairs.size();
    return;
  }
  Run& run = runs_.back();
  run.pairs.insert(run.pairs.end(), pairs.begin(), pairs.end());
  size_ += pairs.size();
  run.count += pairs.size();
}

std::string_view FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::UnknownVersion:
      return "unknown-version";
    case FindingKind::SaveInProgress:
      return "save-in-progress";
    case FindingKind::ZeroBlockSize:
      return "zero-block-size";
    case FindingKind::ZeroCapacity:
      return "zero-capacity";
    case FindingKind::IndexExceedsArea:
      return "index-exceeds-area";
    case FindingKind::SaveRefused:
      return "save-refused";
    case FindingKind::SaveGrowsArea:
      return "save-grows-area";
    case FindingKind::FileLengthUnknown:
      return "file-length-unknown";
    case FindingKind::EntryInIndexArea:
      return "entry-in-index-area";
    case FindingKind::ExtentInIndexArea:
      return "extent-in-index-area";
    case FindingKind::EntriesOverlap:
      return "entries-overlap";
    case FindingKind::ExtentOverlapsEntry:
      return "extent-overlaps-entry";
    case FindingKind::ExtentsOverlap:
      return "extents-overlap";
    case FindingKind::EntryBeyondCapacity:
      return "entry-beyond-capacity";
    case FindingKind::ExtentBeyondCapacity:
      return "extent-beyond-capacity";
    case FindingKind::EntryOverlapsIndex:
      return "entry-overlaps-index";
    case FindingKind::EntryBeyondEndOfFile:
      return "entry-beyond-end-of-file";
    case FindingKind::ExtentBeyondEndOfFile:
      return "extent-beyond-end-of-file";
  }
  return "unknown";
}

std::string CheckedIndex::Message(const Finding& finding) const {
  std::string out;
  AppendMessage(out, finding);
  return out;
}

// Appends one sentence and leaves what `out` already holds. Each case reads the row fields that
// the check for its kind has set, so the two must be changed together. Findings about rows are
// made only when the block size is not 0, which is why the helpers work out blocks without testing
// it.
void CheckedIndex::AppendMessage(std::string& out, const Finding& finding) const {
  const IndexHeader& header = index.header;
  const std::uint32_t blockSize = header.blockSize();
  // The rows' findings come by the million: their sentences are put together in `out` as they go.
  const auto entry = [&](std::uint32_t row) {
    AppendRow(out, "entry", row, EntryBlocks(index.entries[row], blockSize));
  };
  const auto extent = [&](std::uint32_t row) { AppendRow(out, "extent", row, ExtentBlocks(index.extents[row])); };
  const auto area = [&] {
    out += "the index area (";
    AppendBlocks(out, {0, *figures.indexAreaBlocks});
    out += ')';
  };
  const auto capacity = [&] {
    out += "the capacity of ";
    AppendDecimal(out, *figures.capacityBlocks);
    out += " whole blocks";
  };
  const auto fileEnd = [&] {
    out += "the end of the file at byte ";
    AppendDecimal(out, *figures.fileBytes);
  };
  const auto entryBytes = [&](std::uint32_t row) {
    // With blocks of 4096 bytes, an entry at block 10 with 10000 bytes gives "bytes 40960-50959".
    const std::uint64_t start = EntryStart(index.entries[row], blockSize);
    AppendBytes(out, start, start + index.entries[row].byteLength);
  };
  switch (finding.kind) {
    case FindingKind::UnknownVersion:
      out += "the version " + Hex(header.version()) + " is unknown, so only the header was read";
      return;
    case FindingKind::SaveInProgress:
      out += "the save-in-progress flag is set: the last save did not finish";
      return;
    case FindingKind::ZeroBlockSize:
      out += "the block size is 0";
      return;
    case FindingKind::ZeroCapacity:
      out += "the capacity is 0";
      return;
    case FindingKind::IndexExceedsArea:
      out += "the index takes " + std::to_string(figures.indexBytes) + " bytes, more than its area of " +
             std::to_string(header.indexAreaBytes()) + " bytes";
      return;
    case FindingKind::SaveRefused:
      out += "a save would be refused, writing nothing: " + plan.refusal;
      return;
    case FindingKind::SaveGrowsArea: {
      const TrimCounts& counts = plan.counts;
      const std::uint64_t areaBlocks = BlocksFor(plan.areaBytesAfter, blockSize);
      out += "a save would grow the index area from " + std::to_string(plan.areaBytesBefore) + " to " +
             std::to_string(plan.areaBytesAfter) + " bytes (" + DescribeBlocks({0, areaBlocks}) + "), removing " +
             Rows(counts.entriesRemoved, "entry", "entries") + " and " +
             Rows(counts.extentsRemoved, "extent", "extents") + " and shortening " +
             Rows(counts.entriesShortened, "entry", "entries") + " and " +
             Rows(counts.extentsShortened, "extent", "extents");
      return;
    }
    case FindingKind::FileLengthUnknown:
      out +=
          "the file's length is unknown (a pipe or a device), so no row was checked against the end of the "
          "file: the index is not shown sound";
      return;
    case FindingKind::EntryInIndexArea:
      entry(finding.entry);
      out += " lies in ";
      area();
      return;
    case FindingKind::ExtentInIndexArea:
      extent(finding.extent);
      out += " lies in ";
      area();
      return;
    case FindingKind::EntriesOverlap:
      entry(finding.entry);
      out += " overlaps ";
      entry(finding.otherEntry);
      return;
    case FindingKind::ExtentOverlapsEntry:
      extent(finding.extent);
      out += " overlaps ";
      entry(finding.entry);
      return;
    case FindingKind::ExtentsOverlap:
      extent(finding.extent);
      out += " overlaps ";
      extent(finding.otherExtent);
      return;
    case FindingKind::EntryBeyondCapacity:
      entry(finding.entry);
      out += " reaches past ";
      capacity();
      return;
    case FindingKind::ExtentBeyondCapacity:
      extent(finding.extent);
      out += " reaches past ";
      capacity();
      return;
    case FindingKind::EntryOverlapsIndex:
      entry(finding.entry);
      out += " has its data at ";
      entryBytes(finding.entry);
      out += ", inside the index as stored (";
      AppendBytes(out, 0, figures.indexBytes);
      out += ')';
      return;
    case FindingKind::EntryBeyondEndOfFile:
      entry(finding.entry);
      out += " has its data at ";
      entryBytes(finding.entry);
      out += ", past ";
      fileEnd();
      return;
    case FindingKind::ExtentBeyondEndOfFile: {
      const BlockRange blocks = ExtentBlocks(index.extents[finding.extent]);
      extent(finding.extent);
      out += " ends at byte " + Decimal(static_cast<Wide128>(blocks.end()) * blockSize) + ", past ";
      fileEnd();
      return;
    }
  }
}

// Decides whether CheckData runs, and gives the reason in words either way. The order of the tests
// matters: the length is read only after the test that it is known, and an unknown version is
// named before anything that depends on the tables.
DataCheckScope ScopeOfDataChecks(const CacheIndex& index, const IndexFigures& figures) {
  if (!figures.knownVersion) return {false, "the tables were not read, so nothing was checked against the file's data"};
  if (index.header.blockSize() == 0) return {false, "the block size is 0, so no row can be placed in the file"};
  if (!figures.fileBytes) return {false, "the file's length is unknown, so no row was checked against its end"};
  // The rounding allows for an index padded to a whole sector: a file no longer than that is taken
  // to hold no data.
  if (*figures.fileBytes <= RoundUpToSector(figures.indexBytes)) {
    return {false,
            "the file holds its index alone (an extracted index file), so the entries' data is not in it "
            "and was not checked"};
  }
  // Past the test above the file is longer than its index, so the subtraction cannot wrap.
  return {true, "the file holds " + std::to_string(*figures.fileBytes - figures.indexBytes) +
                    " bytes after its index: every row was checked against its end"};
}

CheckedIndex CheckIndex(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan) {
  return {index, figures, plan, Checker(index, figures, plan).Run()};
}

}  // namespace zentrel::inspect
