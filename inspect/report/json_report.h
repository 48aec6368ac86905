#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/save_plan.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// What a JSON document holds besides the file, the header and the figures.
struct JsonSections {
  bool tables = false;                         // "entries" and "extents"
  bool layout = false;                         // "layout": every header byte, where each table lies
  const SavePlan* plan = nullptr;              // "plan", when given
  const DataCheckScope* dataChecks = nullptr;  // "dataChecks", when given
  const CheckedIndex* check = nullptr;         // "findings", when given
};

// One file's JSON document, in the shape that the README documents: one member a line, one table row a
// line. Every string is escaped by the JSON library; the rows are written out one by one, so that a table
// of a million rows streams out without a million-node tree in memory.
void WriteJsonReport(TextOutput& out, std::string_view shownPath, const CacheIndex& index, const IndexFigures& figures,
                     const JsonSections& sections);

// The document of a file that could not be opened or loaded, or holds no index this program reads:
// {"file": ..., "error": ...}, and "layout" after them when it is given (--header of such a file), and
// "plan", written by `plan`, when given (--plan of a file of a later version: what a save would write).
void WriteJsonFailure(TextOutput& out, std::string_view shownPath, std::string_view problem,
                      const nlohmann::ordered_json* layout = nullptr,
                      const std::function<void(TextOutput&)>& plan = {});

}  // namespace zentrel::inspect
