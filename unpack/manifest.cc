#include "unpack/manifest.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/path_text.h"
#include "text/json_writer.h"
#include "text/name_text.h"
#include "unpack/native_name.h"

namespace zentrel::unpack {
namespace {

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
    case EntryStatus::Partial:
      return "partial";
  }
  return "failed";
}

std::string_view StatusWords(EntryStatus status) {
  return status == EntryStatus::LeftAlone ? "left alone" : StatusName(status);
}

namespace {

std::string Dumped(const Json& value) {
  std::string json = value.dump(2, ' ', false, Json::error_handler_t::replace);
  EscapeLineSeparators(json);
  return json;
}

// `value` as it stands inside the document, `indent` deeper than the document's own lines.
void WriteIndented(TextOutput& out, const Json& value, std::string_view indent) {
  // JSON escapes line breaks inside strings, so each one found here is layout and can be followed
  // by the indent. The first line gets none, since the caller has already placed it.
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
  // The comma comes first, so a member must already stand before this one; the constructor writes
  // "cache" by hand for that reason.
  out << ",\n  " << Dumped(Json(key)) << ": ";
  WriteIndented(out, value, "  ");
}

Json EntryObject(const RunRecord& record, const CacheIndex& index, const PlannedEntry& plan, const EntryPlans& plans,
                 const EntryOutcome& outcome) {
  const std::u16string_view stored = NameUnits(index.names[plan.row]);
  const Utf8Name name = NameAsUtf8(stored);
  Json entry;
  entry["rowIndex"] = plan.row;
  entry["name"] = name.text;
  if (!name.exact) entry["nameUnits"] = std::vector<std::uint16_t>(stored.begin(), stored.end());
  entry["firstBlock"] = index.entries[plan.row].firstBlock;
  entry["byteLength"] = index.entries[plan.row].byteLength;
  const std::u16string_view path = plan.skipped().empty() ? plans.PathOf(plan, index) : std::u16string_view();
  entry["path"] = plan.skipped().empty() ? Json(NameAsUtf8(path).text) : Json(nullptr);
  // A partial entry of an extraction has its file too, with the bytes there were.
  const bool hasFile = outcome.status == EntryStatus::Written ||
                       (outcome.status == EntryStatus::Partial && record.mode == Mode::Extract);
  entry["written"] = hasFile ? Json(PathText(PathInside(record.directoryPath, path))) : Json(nullptr);
  entry["renamed"] = plans.Renamed(plan);
  entry["status"] = StatusName(outcome.status);
  if (!outcome.reason.empty() || !outcome.systemReason.empty()) entry["reason"] = outcome.Explained();
  return entry;
}

}  // namespace

EntryOutcome Outcomes::operator[](std::size_t i) const {
  // Looked up first, because the compact record of such an entry holds the status but no reason.
  if (const auto whole = whole_.find(i); whole != whole_.end()) return whole->second;
  const Kept& kept = kept_[i];
  // Reason numbers start at 1, so 1 means reasons_[0] and 0 means no reason.
  return {kept.status, kept.reason == 0 ? std::string_view() : reasons_[kept.reason - 1], {}};
}

void Outcomes::Set(std::size_t i, const EntryOutcome& outcome) {
  // An entry may be set again; a whole outcome left from before would hide the new one.
  whole_.erase(i);
  kept_[i] = {outcome.status, 0};
  if (outcome.reason.empty() && outcome.systemReason.empty()) return;
  const std::size_t place =
      static_cast<std::size_t>(std::find(reasons_.begin(), reasons_.end(), outcome.reason) - reasons_.begin());
  // The number kept is place + 1 in one byte: place 254 gives 255, the highest that fits. A
  // further reason, or words from the system, which differ from case to case, go into the map.
  if (!outcome.systemReason.empty() || place == 255) {
    whole_[i] = outcome;
    return;
  }
  if (place == reasons_.size()) reasons_.push_back(outcome.reason);
  kept_[i].reason = static_cast<std::uint8_t>(place + 1);
}

ManifestWriter::ManifestWriter(TextOutput& out, const RunRecord& record) : out_(out), record_(record) {
  out_ << "{\n  \"cache\": " << Dumped(record_.cache);
  WriteMember(out_, "mode", ModeName(record_.mode));
  WriteMember(out_, "directory", record_.directory.empty() ? Json(nullptr) : Json(record_.directory));
  out_ << ",\n  \"entries\": [";
}

void ManifestWriter::Write(const PlannedEntry& plan, const EntryPlans& plans, const EntryOutcome& outcome,
                           const CacheIndex& index) {
  if (out_.lost()) return;
  out_ << (written_++ == 0 ? "\n    " : ",\n    ");
  WriteIndented(out_, EntryObject(record_, index, plan, plans, outcome), "    ");
  ++counts_[static_cast<std::size_t>(outcome.status)];
}

void ManifestWriter::Finish() {
  out_ << (written_ == 0 ? "]" : "\n  ]");
  Json counts = Json::object();
  for (const EntryStatus status :
       {EntryStatus::Listed, EntryStatus::Written, EntryStatus::Tested, EntryStatus::Kept, EntryStatus::LeftAlone,
        EntryStatus::Skipped, EntryStatus::Failed, EntryStatus::Partial}) {
    counts[std::string(StatusName(status))] = counts_[static_cast<std::size_t>(status)];
  }
  WriteMember(out_, "counts", counts);
  WriteMember(out_, "unmatchedPatterns", record_.unmatched);
  if (!record_.error.empty()) WriteMember(out_, "error", record_.error);
  out_ << "\n}\n";
}

void WriteManifestJson(TextOutput& out, const RunRecord& record, const CacheIndex& index) {
  ManifestWriter manifest(out, record);
  for (std::size_t i = 0; i < record.plans.size() && !out.lost(); ++i) {
    manifest.Write(record.plans[i], record.plans, record.outcomes[i], index);
  }
  manifest.Finish();
}

}  // namespace zentrel::unpack
