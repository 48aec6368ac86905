#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_output.h"

namespace zentrel::inspect {

// Columns of numbers aligned to the right under their headings, with a last column of free text.
template <std::size_t Columns>
class ColumnTable {
 public:
  using Cells = std::array<std::string, Columns>;

  explicit ColumnTable(const Cells& headings, std::string_view lastHeading) : lastHeading_(lastHeading) {
    for (std::size_t i = 0; i < Columns; ++i) widths_[i] = headings[i].size();
    headings_ = headings;
  }

  void Widen(const Cells& cells) {
    for (std::size_t i = 0; i < Columns; ++i) widths_[i] = std::max(widths_[i], cells[i].size());
  }
  // The same for cells of these widths.
  void Widen(const std::array<std::size_t, Columns>& widths) {
    for (std::size_t i = 0; i < Columns; ++i) widths_[i] = std::max(widths_[i], widths[i]);
  }

  void WriteHeadings(TextOutput& out) const { WriteRow(out, headings_, lastHeading_); }

  void WriteRow(TextOutput& out, const Cells& cells, std::string_view last = {}) const {
    std::string line;
    std::array<std::string_view, Columns> views;
    for (std::size_t i = 0; i < Columns; ++i) views[i] = cells[i];
    AppendCells(line, views);
    if (!last.empty()) {
      line += "  ";
      line += last;
    }
    line += '\n';
    out << line;
  }

  // A row's cells, each aligned in its column, appended to `line`: for tables of a million rows, written
  // into one buffer; the last column and the line's end are the caller's.
  void AppendCells(std::string& line, const std::array<std::string_view, Columns>& cells) const {
    line += "  ";
    for (std::size_t i = 0; i < Columns; ++i) {
      line.append(widths_[i] - cells[i].size() + 2, ' ');
      line += cells[i];
    }
  }

 private:
  Cells headings_;
  std::string lastHeading_;
  std::array<std::size_t, Columns> widths_{};
};

}  // namespace zentrel::inspect
