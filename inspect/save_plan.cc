/*
 * Predicts a save by carrying out its preparation on a clone and comparing the header figures
 * before and after, so the caller's index stays as it was. During the preparation an observer
 * records each trimmed row in the plan. If the preparation is refused, a second clone is probed to
 * find the reason.
 */
#include "inspect/save_plan.h"

namespace zentrel::inspect {
namespace {

// Collects the rows that a trim removes or shortens.
class TrimRecorder : public TrimObserver {
 public:
  // Keeps a reference, so the plan must outlive the recorder.
  explicit TrimRecorder(SavePlan& plan) : plan_(plan) {}

  void EntryRemoved(std::size_t row, const EntryRecord& entry) override {
    // No `after` is given, so it keeps its default; a shortened row fills in both.
    plan_.entries.push_back({.row = row, .before = entry});
    ++plan_.counts.entriesRemoved;
  }
  void EntryShortened(std::size_t row, const EntryRecord& before, const EntryRecord& after) override {
    plan_.entries.push_back({.row = row, .before = before, .after = after});
    ++plan_.counts.entriesShortened;
  }
  void ExtentRemoved(std::size_t row, const BlockExtent& extent) override {
    plan_.extents.push_back({.row = row, .before = extent});
    ++plan_.counts.extentsRemoved;
  }
  void ExtentShortened(std::size_t row, const BlockExtent& before, const BlockExtent& after) override {
    plan_.extents.push_back({.row = row, .before = before, .after = after});
    ++plan_.counts.extentsShortened;
  }

 private:
  SavePlan& plan_;
};

// Why the store refuses to save `index`: its own checks, taken one by one in the order a save takes them,
// on a copy of their own.
std::string RefusalOf(const CacheIndex& index) {
  // The first check that fails gives the reason: with block size and capacity both 0, the block
  // size is named.
  CacheIndex probe = index.Clone();
  if (!probe.HasConsistentTables()) return "the four per-entry tables differ in length";
  if (probe.header.blockSize() == 0) return "the block size is 0, so no figure can be counted in blocks";
  if (probe.header.capacityBytes() == 0) return "the capacity is 0, so there is no usage figure";
  if (!probe.EnsureIndexArea()) return "the grown index area would not fit the header's 32-bit field";
  if (!probe.ComputeUsagePercent()) return "the usage figure would not fit the header's 32-bit field";
  // Reached when PrepareSave refused although each of these checks passes.
  return "the store refuses to save it";
}

}  // namespace

SavePlan PlanSave(const CacheIndex& index) {
  SavePlan plan;
  plan.estimateBytes = index.EstimateIndexSize();
  plan.areaBytesBefore = index.header.indexAreaBytes();
  plan.usagePercentBefore = index.header.usagePercent();
  // The figure counted afresh, beside the one stored in the header; for other versions it is left
  // at its default.
  if (index.header.version() == IndexVersionCurrent) plan.usagePercentNow = index.ComputeUsagePercent();

  CacheIndex copy = index.Clone();
  TrimRecorder recorder(plan);
  // Must be attached before PrepareSave, or the trimmed rows would go unrecorded.
  copy.trimObserver = &recorder;
  if (!copy.PrepareSave()) {
    // Replacing the whole plan drops rows and counts recorded before the refusal. The new value is
    // built in full before it is assigned, so it can still read the old fields. The area after
    // equals the area before, since a refused save changes nothing.
    plan = SavePlan{.refused = true,
                    .refusal = RefusalOf(index),
                    .estimateBytes = plan.estimateBytes,
                    .areaBytesBefore = plan.areaBytesBefore,
                    .areaBytesAfter = plan.areaBytesBefore,
                    .usagePercentBefore = plan.usagePercentBefore,
                    .usagePercentNow = plan.usagePercentNow};
    return plan;
  }
  const IndexHeader& after = copy.header;
  plan.areaBytesAfter = after.indexAreaBytes();
  plan.areaGrows = plan.areaBytesAfter != plan.areaBytesBefore;
  plan.usagePercentAfter = after.usagePercent();
  plan.entryCountAfter = after.entryCount();
  plan.extentCountAfter = after.extentCount();
  plan.saveCountAfter = after.saveCount();
  return plan;
}

}  // namespace zentrel::inspect
