#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/json_row.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// The members of one object, one a line, and arrays of rows, one row a line.
class DocumentWriter {
 public:
  explicit DocumentWriter(TextOutput& out) : out_(out) { out_ << "{"; }
  ~DocumentWriter() { out_ << "\n}"; }

  void Member(std::string_view key, const Json& value) {
    StartMember(key);
    out_ << Dump(value);
  }

  // A member whose value `writeValue(out)` writes itself.
  template <typename WriteValue>
  void Streamed(std::string_view key, WriteValue writeValue) {
    StartMember(key);
    writeValue(out_);
  }

  // An array of `count` rows, each written by `writeRow(text, row)`.
  template <typename WriteRow>
  void Rows(std::string_view key, std::size_t count, WriteRow writeRow) {
    StartMember(key);
    if (count == 0) {
      out_ << "[]";
      return;
    }
    out_ << "[";
    std::string text;
    for (std::size_t row = 0; row < count; ++row) {
      text = row == 0 ? "\n    " : ",\n    ";
      writeRow(text, row);
      out_ << text;
    }
    out_ << "\n  ]";
  }

  // An array of rows that are not counted beforehand: `writeRows(addRow)` hands each row's text, written
  // as a compact object, to `addRow` as it finds it.
  template <typename WriteRows>
  void RowsAsFound(std::string_view key, WriteRows writeRows) {
    StartMember(key);
    bool any = false;
    writeRows([this, &any](std::string_view row) {
      out_ << (any ? ",\n    " : "[\n    ") << row;
      any = true;
    });
    out_ << (any ? "\n  ]" : "[]");
  }

 private:
  void StartMember(std::string_view key) {
    out_ << (first_ ? "\n  " : ",\n  ") << Dump(Json(key)) << ": ";
    first_ = false;
  }

  TextOutput& out_;
  bool first_ = true;
};

}  // namespace zentrel::inspect
