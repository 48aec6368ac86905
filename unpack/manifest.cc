#include "unpack/manifest.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/path_text.h"
#include "text/name_text.h"
#include "unpack/native_name.h"

namespace zentrel::unpack {
namespace {

using Json = nlohmann::ordered_json;

std::string_view ModeName(Mode mode) {
  switch (mode) {
    case Mode::List:
      return "list";
    case Mode::Test:
      return "test";
    case Mode::ToStandardOutput:
      return "to-stdout";
    default:
      return "extract";
  }
}

}  // namespace

std::string_view StatusName(EntryStatus status) {
  switch (status) {
    case EntryStatus::Listed:
      return "listed";
    case EntryStatus::Written:
      return "written";
    case EntryStatus::Tested:
      return "tested";
    case EntryStatus::Kept:
      return "kept";
    case EntryStatus::LeftAlone:
      return "left-alone";
    case EntryStatus::Skipped:
      return "skipped";
    case EntryStatus::Failed:
      return "failed";
  }
  return "failed";
}

namespace {

std::string Dumped(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

// `value` as it stands inside the document, `indent` deeper than the document's own lines.
void WriteIndented(TextOutput& out, const Json& value, std::string_view indent) {
  const std::string text = Dumped(value);
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    out << std::string_view(text).substr(start, end == std::string::npos ? end : end + 1 - start);
    if (end == std::string::npos) return;
    out << indent;
    start = end + 1;
  }
}

void WriteMember(TextOutput& out, std::string_view key, const Json& value) {
  out << ",\n  " << Dumped(Json(key)) << ": ";
  WriteIndented(out, value, "  ");
}

Json EntryObject(const RunRecord& record, const CacheIndex& index, std::size_t i) {
  const PlannedEntry& plan = record.plans[i];
  const EntryOutcome outcome = record.outcomes[i];
  const std::u16string_view stored = NameUnits(index.names[plan.row]);
  const Utf8Name name = NameAsUtf8(stored);
  Json entry;
  entry["index"] = plan.row;
  entry["name"] = name.text;
  if (!name.exact) entry["nameUnits"] = std::vector<std::uint16_t>(stored.begin(), stored.end());
  entry["firstBlock"] = index.entries[plan.row].firstBlock;
  entry["byteLength"] = plan.byteLength;
  const std::u16string_view path = plan.skipped().empty() ? PlannedPath(plan, index) : std::u16string_view();
  entry["path"] = plan.skipped().empty() ? Json(NameAsUtf8(path).text) : Json(nullptr);
  entry["written"] =
      outcome.status == EntryStatus::Written ? Json(PathText(PathInside(record.directoryPath, path))) : Json(nullptr);
  entry["renamed"] = plan.renamed;
  entry["status"] = StatusName(outcome.status);
  if (!outcome.reason.empty()) entry["reason"] = outcome.Explained();
  return entry;
}

}  // namespace

EntryOutcome Outcomes::operator[](std::size_t i) const {
  if (const auto whole = whole_.find(i); whole != whole_.end()) return whole->second;
  const Kept& kept = kept_[i];
  return {kept.status, kept.reason == 0 ? std::string_view() : reasons_[kept.reason - 1], {}};
}

void Outcomes::Set(std::size_t i, const EntryOutcome& outcome) {
  whole_.erase(i);
  kept_[i] = {outcome.status, 0};
  if (outcome.reason.empty() && outcome.systemReason.empty()) return;
  const std::size_t place =
      static_cast<std::size_t>(std::find(reasons_.begin(), reasons_.end(), outcome.reason) - reasons_.begin());
  if (!outcome.systemReason.empty() || place == 255) {
    whole_[i] = outcome;
    return;
  }
  if (place == reasons_.size()) reasons_.push_back(outcome.reason);
  kept_[i].reason = static_cast<std::uint8_t>(place + 1);
}

void WriteManifestJson(TextOutput& out, const RunRecord& record, const CacheIndex& index) {
  out << "{\n  \"cache\": " << Dumped(record.cache);
  WriteMember(out, "mode", ModeName(record.mode));
  WriteMember(out, "directory", record.directory.empty() ? Json(nullptr) : Json(record.directory));
  out << ",\n  \"entries\": [";
  Json counts = Json::object();
  for (const EntryStatus status : {EntryStatus::Listed, EntryStatus::Written, EntryStatus::Tested, EntryStatus::Kept,
                                   EntryStatus::LeftAlone, EntryStatus::Skipped, EntryStatus::Failed}) {
    counts[std::string(StatusName(status))] = 0;
  }
  for (std::size_t i = 0; i < record.plans.size() && !out.lost(); ++i) {
    out << (i == 0 ? "\n    " : ",\n    ");
    WriteIndented(out, EntryObject(record, index, i), "    ");
    Json& count = counts[std::string(StatusName(record.outcomes[i].status))];
    count = count.get<int>() + 1;
  }
  out << (record.plans.empty() ? "]" : "\n  ]");
  WriteMember(out, "counts", counts);
  WriteMember(out, "unmatchedPatterns", record.unmatched);
  if (!record.error.empty()) WriteMember(out, "error", record.error);
  out << "\n}\n";
}

}  // namespace zentrel::unpack
