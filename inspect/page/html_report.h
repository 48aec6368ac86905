#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/save_plan.h"

namespace zentrel::inspect {

// Everything the page of one cache shows, as the other reports work it out.
struct PageContent {
  std::string_view shownPath;
  const CacheIndex& index;
  const IndexFigures& figures;
  const SavePlan& plan;
  const DataCheckScope& dataChecks;
  const CheckedIndex& check;
};

// The page: one HTML file that needs nothing else, its style sheet and script inside it (inspect/page/),
// and the cache's data in a JSON text that only the script reads. The tables are written as columns, an
// array of numbers or of names each, which costs a few bytes a row and parses at once. Every text from
// the cache reaches the page as a JSON string escaped for a script element, a name as the text report
// shows it (QuotedName, without its quotes), so that no unit is lost or hidden and no text of the cache
// can become markup. Handed to `write` in pieces of about a mebibyte.
void WriteHtmlReport(const PageContent& content, const std::function<void(std::string_view)>& write);

}  // namespace zentrel::inspect
