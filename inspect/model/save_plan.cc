#include "inspect/model/save_plan.h"

#include "text/problem_text.h"

namespace zentrel::inspect {
namespace {

// Collects the rows that a trim removes or shortens.
class TrimRecorder : public TrimObserver {
 public:
  explicit TrimRecorder(SavePlan& plan) : plan_(plan) {}

  void EntryRemoved(std::size_t row, const EntryRecord& entry) override {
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

}  // namespace

SavePlan PlanSave(const CacheIndex& index) {
  SavePlan plan;
  plan.estimateBytes = index.EstimateIndexSize();
  plan.areaBytesBefore = index.header.indexAreaBytes();
  plan.usagePercentBefore = index.header.usagePercent();
  if (index.header.version() == IndexVersionCurrent) plan.usagePercentNow = index.ComputeUsagePercent();

  TrimRecorder recorder(plan);
  SaveProblem problem;
  IndexHeader after;
  if (!index.TrySave(problem, &recorder, after)) {
    plan = SavePlan{.refused = true,
                    .refusal = std::string(SaveProblemText(problem)),
                    .estimateBytes = plan.estimateBytes,
                    .areaBytesBefore = plan.areaBytesBefore,
                    .areaBytesAfter = plan.areaBytesBefore,
                    .usagePercentBefore = plan.usagePercentBefore,
                    .usagePercentNow = plan.usagePercentNow};
    return plan;
  }
  plan.areaBytesAfter = after.indexAreaBytes();
  plan.areaGrows = plan.areaBytesAfter != plan.areaBytesBefore;
  plan.usagePercentAfter = after.usagePercent();
  plan.entryCountAfter = after.entryCount();
  plan.extentCountAfter = after.extentCount();
  plan.saveCountAfter = after.saveCount();
  return plan;
}

}  // namespace zentrel::inspect
