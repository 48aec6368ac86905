#pragma once

#include <functional>
#include <string_view>

#include "inspect/diff/diff_report.h"

namespace zentrel::inspect {

// The page of a comparison: one HTML file that needs nothing else (inspect/diff/diff_page.*, after the
// parts it shares with the page of one cache), with the comparison's data in JSON texts that only its
// script reads: first what it shows at once (the summary, the header fields that differ, the counts and
// both maps, drawn on one scale with the changed rows marked), then the rows that differ, column by
// column; the rows alike on both sides are counted, not listed. Every text from a cache reaches the page
// as a JSON string escaped for a script element, a name as the text report shows it. Handed to `write` in
// pieces of about a mebibyte.
void WriteDiffPage(const DiffReport& report, const std::function<void(std::string_view)>& write);

}  // namespace zentrel::inspect
