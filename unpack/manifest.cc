#include "unpack/manifest.h"

#include <nlohmann/json.hpp>

#include "inspect/name_text.h"
#include "platform/console.h"
#include "unpack/native_name.h"

namespace zentrel {
namespace {

using Json = nlohmann::ordered_json;

std::string_view ModeName(UnpackMode mode) {
  switch (mode) {
    case UnpackMode::List:
      return "list";
    case UnpackMode::Test:
      return "test";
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

std::string ManifestJson(const RunRecord& record, const CacheIndex& index) {
  Json document;
  document["cache"] = record.cache;
  document["mode"] = ModeName(record.mode);
  document["directory"] = record.directory.empty() ? Json(nullptr) : Json(record.directory);
  Json entries = Json::array();
  Json counts = Json::object();
  for (const EntryStatus status : {EntryStatus::Listed, EntryStatus::Written, EntryStatus::Tested, EntryStatus::Kept,
                                   EntryStatus::LeftAlone, EntryStatus::Skipped, EntryStatus::Failed}) {
    counts[std::string(StatusName(status))] = 0;
  }
  for (std::size_t i = 0; i < record.plans.size(); ++i) {
    const PlannedEntry& plan = record.plans[i];
    const EntryOutcome& outcome = record.outcomes[i];
    const std::u16string_view stored = NameUnits(index.names[plan.row]);
    const Utf8Name name = NameAsUtf8(stored);
    Json entry;
    entry["index"] = plan.row;
    entry["name"] = name.text;
    if (!name.exact) entry["nameUnits"] = std::vector<std::uint16_t>(stored.begin(), stored.end());
    entry["firstBlock"] = plan.firstBlock;
    entry["byteLength"] = plan.byteLength;
    const std::u16string_view path = plan.skipped.empty() ? PlannedPath(plan, index) : std::u16string_view();
    entry["path"] = plan.skipped.empty() ? Json(NameAsUtf8(path).text) : Json(nullptr);
    entry["written"] =
        outcome.status == EntryStatus::Written ? Json(PathText(PathInside(record.directoryPath, path))) : Json(nullptr);
    entry["renamed"] = plan.renamed;
    entry["status"] = StatusName(outcome.status);
    if (!outcome.reason.empty()) entry["reason"] = std::string(outcome.reason);
    entries.push_back(std::move(entry));
    counts[std::string(StatusName(outcome.status))] = counts[std::string(StatusName(outcome.status))].get<int>() + 1;
  }
  document["entries"] = std::move(entries);
  document["counts"] = std::move(counts);
  document["unmatchedPatterns"] = record.unmatched;
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace zentrel
