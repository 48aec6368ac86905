#pragma once

#include "index/cache_index.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/save_plan.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// What a save would do, for people: the figures before and after, then each row removed or shortened.
void WriteSavePlanText(TextOutput& out, const SavePlan& plan, const CacheIndex& index, const IndexFigures& figures);

// The same as the value of the JSON member "plan": the figures, then the arrays "entries" and "extents"
// of the rows removed or shortened, one row a line.
void WriteSavePlanJson(TextOutput& out, const SavePlan& plan, const CacheIndex& index);

}  // namespace zentrel::inspect
