#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/index_figures.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// One value of the summary, under the name by which the JSON and the page call it: a number (nothing when
// it is not known, or does not fit 64 bits) or a yes or no.
struct SummaryValue {
  std::string_view key;  // "blockSize"
  bool isFlag = false;
  std::optional<std::uint64_t> number;
  bool flag = false;
  // Where the value is shown besides the lines for people: the JSON report, the page, or both.
  bool inJson = true;
  bool onPage = true;
};

// One line of the summary for people: "block size", "4096 bytes (4.0 KiB)".
struct SummaryLine {
  std::string_view label;
  std::string value;
};

// The summary of one index, worked out once: the header's fields, the figures worked out from them, and
// the lines that people read. The text report prints the lines, the JSON report and the page each write
// the values they show, under the same names.
struct Summary {
  // What the file is, told by its length against its index's (docs/format.md, "Telling a cache from an
  // extracted index"): "cache", "extracted index", or both named where its length is unknown.
  std::string_view fileKind;
  std::vector<SummaryValue> header;   // the fields the store interprets, as "header"
  std::vector<SummaryValue> figures;  // what they and the tables come to, as "figures"
  std::vector<SummaryLine> lines;
};

Summary SummarizeIndex(const CacheIndex& index, const IndexFigures& figures);

// The summary for people: the file's path and what it is on a line ("cache.zcache: cache"), then each line
// of the summary, its value in a column of its own.
void WriteSummaryText(TextOutput& out, std::string_view shownPath, const Summary& summary);

// One line in the summary's columns, for what a run adds to it (the page beside a dropped cache).
void WriteSummaryLine(TextOutput& out, std::string_view label, std::string_view value);

}  // namespace zentrel::inspect
