/*
 * Writes one file's JSON document member by member, in a fixed order: the file, the header and
 * figures, then the sections asked for. Small members are built as JSON values first, while table
 * rows and findings go through a callback that writes a single row into a string, and the plan
 * writes its own text to the output. A failure gets a shorter document with the same first member
 * and an "error" in place of the header and figures.
 */
#include "inspect/report/json_report.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "inspect/model/json_document.h"
#include "inspect/model/json_members.h"
#include "inspect/model/summary.h"
#include "inspect/report/header_report.h"
#include "inspect/report/plan_report.h"

namespace zentrel::inspect {
namespace {

// The summary's values that the JSON report shows, as one object.
Json ObjectOf(const std::vector<SummaryValue>& values) {
  Json object = Json::object();
  for (const SummaryValue& value : values) {
    if (!value.inJson) continue;
    // A flag is taken before a number, and a value with neither becomes null, so its key still
    // shows up in the object.
    object[std::string(value.key)] = value.isFlag   ? Json(value.flag)
                                     : value.number ? Json(*value.number)
                                                    : Json(nullptr);
  }
  return object;
}

void WriteEntry(std::string& out, const CacheIndex& index, std::size_t row) {
  RowObject object(out);
  AddEntryMembers(object, index, row);
}

void WriteExtent(std::string& out, const CacheIndex& index, std::size_t row) {
  RowObject object(out);
  AddExtentMembers(object, index, row);
}

void WriteFinding(std::string& out, const CheckedIndex& check, const Finding& finding) {
  RowObject object(out);
  object.Text("kind", std::string(FindingKindName(finding.kind))).Text("message", check.Message(finding));
  // NoRow marks a reference that the finding lacks, and its member is left out: a finding on
  // entries 4 and 7 alone has "entry" and "otherEntry" but neither extent member.
  if (finding.entry != Finding::NoRow) object.Number("entry", finding.entry);
  if (finding.extent != Finding::NoRow) object.Number("extent", finding.extent);
  if (finding.otherEntry != Finding::NoRow) object.Number("otherEntry", finding.otherEntry);
  if (finding.otherExtent != Finding::NoRow) object.Number("otherExtent", finding.otherExtent);
  if (finding.kind == FindingKind::SaveGrowsArea) {
    // The counts are those of the whole plan kept in the check, not of a single row.
    const TrimCounts& trims = check.plan.counts;
    object.Number("entriesRemoved", trims.entriesRemoved)
        .Number("entriesShortened", trims.entriesShortened)
        .Number("extentsRemoved", trims.extentsRemoved)
        .Number("extentsShortened", trims.extentsShortened);
  }
}

}  // namespace

void WriteJsonReport(TextOutput& out, std::string_view shownPath, const CacheIndex& index, const IndexFigures& figures,
                     const JsonSections& sections) {
  DocumentWriter document(out);
  document.Member("file", shownPath);
  const Summary summary = SummarizeIndex(index, figures);
  document.Member("header", ObjectOf(summary.header));
  document.Member("figures", ObjectOf(summary.figures));
  if (sections.layout) document.Member("layout", HeaderBytesJson(index, figures));
  if (sections.tables) {
    document.Rows("entries", index.entries.size(),
                  [&](std::string& text, std::size_t row) { WriteEntry(text, index, row); });
    document.Rows("extents", index.extents.size(),
                  [&](std::string& text, std::size_t row) { WriteExtent(text, index, row); });
  }
  if (sections.plan)
    document.Streamed("plan", [&](TextOutput& text) { WriteSavePlanJson(text, *sections.plan, index); });
  if (sections.dataChecks) {
    document.Member("dataChecks", {{"apply", sections.dataChecks->applies}, {"reason", sections.dataChecks->reason}});
  }
  // The pointer says whether a check was made, not whether it found something: an empty list still
  // goes to Rows.
  if (sections.check) {
    const CheckedIndex& check = *sections.check;
    document.Rows("findings", check.findings.size(),
                  [&](std::string& text, std::size_t row) { WriteFinding(text, check, check.findings[row]); });
  }
}

void WriteJsonFailure(TextOutput& out, std::string_view shownPath, std::string_view problem,
                      const nlohmann::ordered_json* layout, const std::function<void(TextOutput&)>& plan) {
  DocumentWriter document(out);
  document.Member("file", shownPath);
  document.Member("error", problem);
  if (layout) document.Member("layout", *layout);
  // An empty function tests as false, which is how the default argument leaves the member out.
  if (plan) document.Streamed("plan", plan);
}

}  // namespace zentrel::inspect
