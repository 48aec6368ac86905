#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/json_writer.h"

namespace zentrel {

// One row of a table as a compact JSON object, member by member. Rows are written straight into text rather
// than built as library objects first: a table has a row per entry, and a tree per row costs ten times the
// listing.
class RowObject {
 public:
  explicit RowObject(std::string& out) : json_(out) { json_.Open('{'); }
  ~RowObject() { json_.Close(); }
  RowObject(const RowObject&) = delete;
  RowObject& operator=(const RowObject&) = delete;

  RowObject& Number(std::string_view key, std::uint64_t value) {
    json_.Key(key).Number(value);
    return *this;
  }
  RowObject& OptionalNumber(std::string_view key, const std::optional<std::uint64_t>& value) {
    json_.Key(key).OptionalNumber(value);
    return *this;
  }
  RowObject& Bool(std::string_view key, bool value) {
    json_.Key(key).Bool(value);
    return *this;
  }
  RowObject& Text(std::string_view key, std::string_view text) {
    json_.Key(key).Text(text);
    return *this;
  }
  RowObject& Name(std::string_view key, std::u16string_view units, bool& exact) {
    json_.Key(key).Name(units, exact);
    return *this;
  }
  // A member whose value is JSON text already.
  RowObject& Raw(std::string_view key, std::string_view json) {
    json_.Key(key).Raw(json);
    return *this;
  }
  RowObject& Value(std::string_view key, const Json& value) {
    json_.Key(key).Value(value);
    return *this;
  }

 private:
  JsonWriter json_;
};

}  // namespace zentrel
