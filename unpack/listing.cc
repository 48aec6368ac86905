#include "unpack/listing.h"

#include <algorithm>
#include <array>
#include <string>

#include "text/name_text.h"

namespace zentrel::unpack {
namespace {

std::string Entries(std::size_t count) { return std::to_string(count) + (count == 1 ? " entry" : " entries"); }
std::string Bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

const std::array<std::string, 3> Headings = {"index", "first block", "length"};

}  // namespace

ListingWriter::ListingWriter(TextOutput& out, const CacheIndex& index) : out_(out), index_(index) {
  // Starting from the headings keeps a column of short numbers from being narrower than its title.
  for (std::size_t c = 0; c < 3; ++c) widths_[c] = Headings[c].size();
}

// The cells are made twice, to size the columns and to print them, rather than kept for every entry.
void ListingWriter::Fit(std::uint32_t row) {
  const Cells cells = CellsOf(row);
  for (std::size_t c = 0; c < 3; ++c) widths_[c] = std::max(widths_[c], cells[c].size());
}

void ListingWriter::Begin() {
  WriteCells(Headings);
  out_ << "  name\n";
}

ListingWriter::Cells ListingWriter::CellsOf(std::uint32_t row) const {
  const EntryRecord& entry = index_.entries[row];
  return Cells{std::to_string(row), std::to_string(entry.firstBlock), std::to_string(entry.byteLength)};
}

void ListingWriter::WriteCells(const Cells& cells) {
  // Cells are aligned right, with two more spaces before the second and third. A cell "42" under
  // "first block" gets 11 - 2 + 2 = 11 spaces. A cell wider than its column would make the
  // unsigned subtraction wrap, so its row must have gone through Fit.
  for (std::size_t c = 0; c < 3; ++c) out_ << std::string(widths_[c] - cells[c].size() + (c ? 2 : 0), ' ') << cells[c];
}

void ListingWriter::Write(const PlannedEntry& plan, const EntryPlans& plans) {
  WriteCells(CellsOf(plan.row));
  out_ << "  " << QuotedName(NameUnits(index_.names[plan.row]));
  if (!plan.skipped().empty()) {
    out_ << "  skipped: " << plan.skipped();
  } else {
    if (plans.Renamed(plan)) out_ << "  as " << QuotedName(plans.PathOf(plan, index_));
    if (plan.partial(index_)) out_ << "  partial: " << PartialOutcome(plan, index_).Explained();
  }
  out_ << '\n';
  ++entries_;
  bytes_ += plan.byteLength;
}

void ListingWriter::Finish() { out_ << Entries(entries_) << ", " << Bytes(bytes_) << '\n'; }

void WriteRenamings(TextOutput& out, const RunRecord& record, const CacheIndex& index) {
  if (record.mode != Mode::Extract) return;
  for (std::size_t i = 0; i < record.plans.size(); ++i) {
    const PlannedEntry& plan = record.plans[i];
    const EntryStatus status = record.outcomes[i].status;
    if (status != EntryStatus::Written && status != EntryStatus::Partial) continue;
    if (!record.plans.Renamed(plan)) continue;
    out << "entry " << std::to_string(plan.row) << ' ' << QuotedName(NameUnits(index.names[plan.row])) << " written as "
        << QuotedName(record.plans.PathOf(plan, index)) << '\n';
  }
}

void WriteSummary(TextOutput& out, const RunRecord& record, const CacheIndex& index) {
  std::array<std::size_t, EntryStatusCount> counts{};
  std::uint64_t bytes = 0;
  std::uint64_t partialBytes = 0, partialOf = 0;  // what the partial entries have, of what they should
  for (std::size_t i = 0; i < record.plans.size(); ++i) {
    const EntryStatus status = record.outcomes[i].status;
    ++counts[static_cast<std::size_t>(status)];
    if (status == EntryStatus::Written || status == EntryStatus::Tested) bytes += record.plans[i].byteLength;
    if (status == EntryStatus::Partial) {
      partialBytes += record.plans[i].byteLength;
      partialOf += index.entries[record.plans[i].row].byteLength;
    }
  }
  const auto count = [&counts](EntryStatus status) { return counts[static_cast<std::size_t>(status)]; };
  const bool extracting = record.mode == Mode::Extract;
  std::string line = extracting ? "written: " : "tested: ";
  line += std::to_string(count(extracting ? EntryStatus::Written : EntryStatus::Tested)) + " of " +
          Entries(record.plans.size()) + " (" + Bytes(bytes) + ")";
  if (extracting) line += " into " + record.directory;
  if (count(EntryStatus::Partial) != 0) {
    line += "; " + std::to_string(count(EntryStatus::Partial)) + " partial: " + std::to_string(partialBytes) + " of " +
            Bytes(partialOf);
  }
  const std::array<std::pair<EntryStatus, std::string_view>, 4> others = {{{EntryStatus::Kept, "kept"},
                                                                           {EntryStatus::LeftAlone, "left alone"},
                                                                           {EntryStatus::Skipped, "skipped"},
                                                                           {EntryStatus::Failed, "failed"}}};
  for (const auto& [status, name] : others) {
    if (count(status) != 0) line += "; " + std::to_string(count(status)) + " " + std::string(name);
  }
  out << line << '\n';
}

}  // namespace zentrel::unpack
