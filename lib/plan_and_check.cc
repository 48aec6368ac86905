// The save plan and the check of an index, as zentrel-inspect --plan and --check work them out.
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/save_plan.h"
#include "lib/index_handle.h"

namespace zentrel::library {
namespace {

using inspect::FindingKind;

// The interface's kinds are the check's, in its order.
static_assert(ZENTREL_FINDING_UNKNOWN_VERSION == static_cast<int>(FindingKind::UnknownVersion));
// zentrel_get_finding passes the kind on as a plain number, so a kind inserted ahead of one of
// these would shift what callers see; here it stops the build instead.
static_assert(ZENTREL_FINDING_SAVE_REFUSED == static_cast<int>(FindingKind::SaveRefused));
static_assert(ZENTREL_FINDING_ENTRY_IN_INDEX_AREA == static_cast<int>(FindingKind::EntryInIndexArea));
static_assert(ZENTREL_FINDING_EXTENT_BEYOND_END_OF_FILE == static_cast<int>(FindingKind::ExtentBeyondEndOfFile));
// The row fields of a finding are copied out unchanged, so the value for no row must be the same
// on both sides.
static_assert(ZENTREL_NO_ROW == inspect::Finding::NoRow);

// A handle with an index or a header alone: both have a plan and a check.
bool HoldsHeader(const zentrel_index& index) {
  return index.opened == ZENTREL_OK || index.opened == ZENTREL_UNKNOWN_VERSION;
}

}  // namespace
}  // namespace zentrel::library

using namespace zentrel::library;

extern "C" {

zentrel_status zentrel_plan_save(zentrel_index* index, zentrel_plan* plan) {
  if (index == nullptr || !Holds(plan, plan ? plan->struct_size : 0, sizeof(zentrel_plan))) {
    return ZENTREL_INVALID_ARGUMENT;
  }
  return Answer(index, [&] {
    // A header of an unknown version is enough for a plan; only a failed open is turned away.
    if (!HoldsHeader(*index)) return Fail(*index, ZENTREL_NOT_LOADED, "the handle's open failed; it holds no index");
    const zentrel::inspect::SavePlan worked = zentrel::inspect::PlanSave(index->index);
    // ZENTREL_OK says that the plan was worked out, not that a save would go through: a refused
    // plan returns it as well, with its fields filled in, so a caller must look at refused.
    plan->refused = worked.refused ? 1 : 0;
    plan->area_bytes_before = worked.areaBytesBefore;
    plan->area_bytes_after = worked.areaBytesAfter;
    plan->entries_removed = worked.counts.entriesRemoved;
    plan->entries_shortened = worked.counts.entriesShortened;
    plan->extents_removed = worked.counts.extentsRemoved;
    plan->extents_shortened = worked.counts.extentsShortened;
    plan->entry_count_after = worked.entryCountAfter;
    plan->extent_count_after = worked.extentCountAfter;
    plan->usage_percent_after = worked.usagePercentAfter;
    plan->save_count_after = worked.saveCountAfter;
    // This replaces earlier words on success too, so after a refused plan zentrel_last_error gives
    // the reason for the refusal.
    index->lastError = worked.refusal;
    return ZENTREL_OK;
  });
}

// The findings stay on the handle, and zentrel_get_finding then reads them by number from 0 to
// *count - 1. Each further check replaces them, so numbers from an earlier check no longer hold.
zentrel_status zentrel_check(zentrel_index* index, size_t* count) {
  if (index == nullptr || count == nullptr) return ZENTREL_INVALID_ARGUMENT;
  *count = 0;
  return Answer(index, [&] {
    if (!HoldsHeader(*index)) return Fail(*index, ZENTREL_NOT_LOADED, "the handle's open failed; it holds no index");
    // The old findings go before any work that can throw, so that a check that fails does not
    // leave them behind a count of 0.
    index->findings.clear();
    const zentrel::inspect::SavePlan plan = zentrel::inspect::PlanSave(index->index);
    // fileBytes may be empty, when the file could not tell its size. The figures and the plan are
    // both input to CheckIndex and so come first.
    const zentrel::inspect::IndexFigures figures = zentrel::inspect::MeasureIndex(index->index, index->fileBytes);
    const zentrel::inspect::CheckedIndex checked = zentrel::inspect::CheckIndex(index->index, figures, plan);
    // With the room reserved, the loop below needs no further allocation, so a lack of memory
    // shows here, before any finding is added.
    index->findings.reserve(checked.findings.size());
    for (const zentrel::inspect::Finding finding : checked.findings) index->findings.push_back(finding);
    *count = index->findings.size();
    return ZENTREL_OK;
  });
}

zentrel_status zentrel_get_finding(const zentrel_index* index, size_t number, zentrel_finding* finding) {
  if (index == nullptr || !Holds(finding, finding ? finding->struct_size : 0, sizeof(zentrel_finding))) {
    return ZENTREL_INVALID_ARGUMENT;
  }
  // The list starts empty, so this also answers for a handle that was never checked or whose open
  // failed.
  if (number >= index->findings.size()) return ZENTREL_NO_SUCH_ROW;
  const zentrel::inspect::Finding& found = index->findings[number];
  // The cast is right only while the two enumerations keep the same order, which the assertions at
  // the top of the file guard.
  finding->kind = static_cast<int>(found.kind);
  // The names are literals of the program: static, as the header promises.
  finding->kind_name = zentrel::inspect::FindingKindName(found.kind).data();
  finding->entry = found.entry;
  finding->extent = found.extent;
  finding->other_entry = found.otherEntry;
  finding->other_extent = found.otherExtent;
  return ZENTREL_OK;
}

}  // extern "C"
