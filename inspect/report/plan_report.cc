/*
 * Describes what a save would change, either as labelled lines or as one JSON object, from a plan
 * worked out beforehand. Both forms give the figures first and the changed rows after them,
 * entries before extents, and take the old row counts from the index header and the new ones from
 * the plan. The plan must come from the same index, as the text form uses its row numbers to look
 * up names there. The JSON form passes its text on after each row, through a buffer that the
 * writer and the row objects share.
 */
#include "inspect/report/plan_report.h"

#include <string>

#include "inspect/model/block_ranges.h"
#include "text/json_row.h"
#include "text/json_writer.h"
#include "text/name_text.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

void Line(TextOutput& out, std::string_view label, std::string_view value) {
  // A label must not be longer than 15 characters: the subtraction is unsigned and would wrap to a
  // huge count of spaces. The longest used here, "index area" and "save count", have 10 and get 5
  // spaces.
  constexpr std::size_t LabelWidth = 15;
  out << "    " << label << std::string(LabelWidth - label.size(), ' ') << value << '\n';
}

// "2048 bytes (block 0)"; the blocks are known here, since a save with a block size of 0 is refused.
std::string AreaText(std::uint32_t bytes, std::uint32_t blockSize) {
  return std::to_string(bytes) + " bytes (" + DescribeBlocks({0, BlocksFor(bytes, blockSize)}) + ")";
}

std::string EntryText(const EntryRecord& entry, std::uint32_t blockSize) {
  return DescribeBlocks(EntryBlocks(entry, blockSize)) + ", " + std::to_string(entry.byteLength) + " bytes";
}

// With "->" as the arrow, 120 rows before, 117 after, 3 removed and 2 shortened read "120->117: 3
// removed, 2 shortened".
std::string Rows(std::uint64_t before, std::uint64_t after, std::uint64_t removed, std::uint64_t shortened,
                 std::string_view arrow) {
  return std::to_string(before) + std::string(arrow) + std::to_string(after) + ": " + std::to_string(removed) +
         " removed, " + std::to_string(shortened) + " shortened";
}

Json EntryJson(const EntryRecord& entry) {
  return {{"firstBlock", entry.firstBlock}, {"byteLength", entry.byteLength}};
}

Json ExtentJson(const BlockExtent& extent) {
  return {{"firstBlock", extent.firstBlock}, {"blockCount", extent.blockCount}};
}

}  // namespace

void WriteSavePlanText(TextOutput& out, const SavePlan& plan, const CacheIndex& index, const IndexFigures& figures) {
  const std::uint32_t blockSize = index.header.blockSize();
  // Returning here keeps a refused plan away from the block descriptions below, which count on a
  // block size other than 0.
  if (plan.refused) {
    out << "  plan: a save would be refused, writing nothing: " << plan.refusal << '\n';
    return;
  }
  out << "  plan: what a save (an extraction) would do\n";
  Line(out, "estimate", std::to_string(plan.estimateBytes) + " bytes: the index as a save counts it, in whole blocks");
  if (plan.areaGrows) {
    Line(out, "index area",
         "grows from " + AreaText(plan.areaBytesBefore, blockSize) + " to " + AreaText(plan.areaBytesAfter, blockSize) +
             ": the estimate plus 100 blocks");
  } else {
    Line(out, "index area", "stays " + AreaText(plan.areaBytesBefore, blockSize) + ": the estimate fits");
  }
  if (!figures.knownVersion) {
    Line(out, "tables", "not read (unknown version): the save writes the header alone, its counts 0");
  }
  Line(out, "entries",
       Rows(index.header.entryCount(), plan.entryCountAfter, plan.counts.entriesRemoved, plan.counts.entriesShortened,
            out.arrow()));
  Line(out, "extents",
       Rows(index.header.extentCount(), plan.extentCountAfter, plan.counts.extentsRemoved, plan.counts.extentsShortened,
            out.arrow()));
  // With "->" as the arrow, 40 recorded, 38 now and 39 after the save read "40% recorded (the
  // entries take 38% now)->39%"; without a current figure the bracket is dropped.
  std::string usage = std::to_string(plan.usagePercentBefore) + "% recorded";
  if (plan.usagePercentNow) usage += " (the entries take " + std::to_string(*plan.usagePercentNow) + "% now)";
  Line(out, "usage", usage + std::string(out.arrow()) + std::to_string(plan.usagePercentAfter) + "%");
  Line(out, "save count",
       std::to_string(index.header.saveCount()) + std::string(out.arrow()) + std::to_string(plan.saveCountAfter));

  for (const EntryChange& change : plan.entries) {
    std::string text = "entry " + std::to_string(change.row) + " (" + EntryText(change.before, blockSize) + ") ";
    if (change.after) {
      text += "shortened to " + EntryText(*change.after, blockSize);
    } else {
      text += "removed";
    }
    out << "    " << text << ": " << QuotedName(NameUnits(index.names[change.row])) << '\n';
  }
  for (const ExtentChange& change : plan.extents) {
    std::string text =
        "extent " + std::to_string(change.row) + " (" + DescribeBlocks(ExtentBlocks(change.before)) + ") ";
    text += change.after ? "shortened to " + DescribeBlocks(ExtentBlocks(*change.after)) : std::string("removed");
    out << "    " << text << '\n';
  }
}

void WriteSavePlanJson(TextOutput& out, const SavePlan& plan, const CacheIndex& index) {
  std::string text;
  JsonWriter json(text);
  json.Open('{');
  json.Key("refused").Bool(plan.refused);
  // The member is written either way, as null when the save would go ahead.
  json.Key("refusal");
  if (plan.refused) {
    json.Text(plan.refusal);
  } else {
    json.Null();
  }
  json.Key("estimateBytes").Number(plan.estimateBytes);
  json.Key("indexAreaBytesBefore").Number(plan.areaBytesBefore);
  json.Key("indexAreaBytesAfter").Number(plan.areaBytesAfter);
  json.Key("areaGrows").Bool(plan.areaGrows);
  json.Key("usagePercentBefore").Number(plan.usagePercentBefore);
  json.Key("usagePercentNow").OptionalNumber(plan.usagePercentNow);
  // These members are missing from a refused plan, so a reader must look at "refused" first; the
  // two arrays further down are written either way.
  if (!plan.refused) {
    json.Key("usagePercentAfter").Number(plan.usagePercentAfter);
    json.Key("entryCountBefore").Number(index.header.entryCount());
    json.Key("entryCountAfter").Number(plan.entryCountAfter);
    json.Key("extentCountBefore").Number(index.header.extentCount());
    json.Key("extentCountAfter").Number(plan.extentCountAfter);
    json.Key("saveCountAfter").Number(plan.saveCountAfter);
    json.Key("entriesRemoved").Number(plan.counts.entriesRemoved);
    json.Key("entriesShortened").Number(plan.counts.entriesShortened);
    json.Key("extentsRemoved").Number(plan.counts.extentsRemoved);
    json.Key("extentsShortened").Number(plan.counts.extentsShortened);
  }
  // The changed rows can number millions: they are written one by one, a line each, after the figures.
  const auto writeRows = [&](std::string_view key, const auto& changes, const auto& rowMembers) {
    json.Key(key).Open('[', RowPerLine);
    for (const auto& change : changes) {
      // The row object writes into the buffer directly and not through `json`, so the writer is
      // told first that a value comes next.
      json.ValueNext();
      {
        // The inner scope ends the row object before its text is sent on.
        RowObject object(text);
        object.Number("rowIndex", change.row).Raw("change", change.after ? "\"shortened\"" : "\"removed\"");
        object.Value("before", rowMembers(change.before));
        if (change.after) object.Value("after", rowMembers(*change.after));
      }
      // The first row also carries the figures still waiting in the buffer. Clearing it after each
      // row keeps it from growing with the number of rows.
      out << text;
      text.clear();
    }
    json.Close();
  };
  writeRows("entries", plan.entries, EntryJson);
  writeRows("extents", plan.extents, ExtentJson);
  json.Close();
  // Sends what no row has flushed: the closing brackets at least, and the whole object when no row
  // changes.
  out << text;
}

}  // namespace zentrel::inspect
