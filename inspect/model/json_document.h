#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/json_row.h"
#include "text/json_writer.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// A document of zentrel-inspect's JSON: one object, its members one a line, and arrays of rows, one row a
// line, each row passed on to standard output as it is written.
class DocumentWriter {
 public:
  explicit DocumentWriter(TextOutput& out) : out_(out), json_(text_) {
    json_.Open('{', MemberPerLine);
    PassOn();
  }
  ~DocumentWriter() {
    json_.Close();
    PassOn();
  }
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  void Member(std::string_view key, const Json& value) {
    json_.Key(key).Value(value);
    PassOn();
  }

  // A member whose value `writeValue(out)` writes itself.
  template <typename WriteValue>
  void Streamed(std::string_view key, WriteValue writeValue) {
    json_.Key(key).ValueNext();
    PassOn();
    writeValue(out_);
  }

  // An array of `count` rows, each appended to its text by `writeRow(text, row)`.
  template <typename WriteRow>
  void Rows(std::string_view key, std::size_t count, WriteRow writeRow) {
    json_.Key(key).Open('[', RowPerLine);
    for (std::size_t row = 0; row < count; ++row) {
      json_.ValueNext();
      writeRow(text_, row);
      PassOn();
    }
    json_.Close();
  }

  // An array of rows that are not counted beforehand: `writeRows(addRow)` hands each row's text, written
  // as a compact object, to `addRow` as it finds it.
  template <typename WriteRows>
  void RowsAsFound(std::string_view key, WriteRows writeRows) {
    json_.Key(key).Open('[', RowPerLine);
    writeRows([this](std::string_view row) {
      json_.Raw(row);
      PassOn();
    });
    json_.Close();
  }

 private:
  void PassOn() {
    out_ << text_;
    text_.clear();
  }

  TextOutput& out_;
  std::string text_;
  JsonWriter json_;
};

}  // namespace zentrel::inspect
