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

  void WriteHeadings(TextOutput& out) const { WriteRow(out, headings_, lastHeading_); }

  void WriteRow(TextOutput& out, const Cells& cells, std::string_view last = {}) const {
    out << "  ";
    for (std::size_t i = 0; i < Columns; ++i) {
      out << std::string(widths_[i] - cells[i].size() + 2, ' ') << cells[i];
    }
    if (!last.empty()) out << "  " << last;
    out << '\n';
  }

 private:
  Cells headings_;
  std::string lastHeading_;
  std::array<std::size_t, Columns> widths_{};
};

}  // namespace zentrel::inspect
