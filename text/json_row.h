#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "text/name_text.h"
#include "text/number_text.h"

namespace zentrel {

using Json = nlohmann::ordered_json;

// Compact, and never throwing: text that is not UTF-8 (it cannot come from here) would become U+FFFD.
inline std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// One row of a table as a compact JSON object. Rows are written member by member rather than built as
// library objects first: a table has a row per entry, and a tree per row costs ten times the listing.
// Strings that need escaping beyond plain ASCII go through the library, so that their escaping is the
// library's; names are written straight from their units, as the library would write them.
class RowObject {
 public:
  explicit RowObject(std::string& out) : out_(out) { out_ += '{'; }
  ~RowObject() { out_ += '}'; }
  RowObject(const RowObject&) = delete;
  RowObject& operator=(const RowObject&) = delete;

  RowObject& Number(std::string_view key, std::uint64_t value) {
    Key(key);
    AppendDecimal(out_, value);
    return *this;
  }
  RowObject& OptionalNumber(std::string_view key, const std::optional<std::uint64_t>& value) {
    if (value) return Number(key, *value);
    Key(key);
    out_ += "null";
    return *this;
  }
  RowObject& Bool(std::string_view key, bool value) {
    Key(key);
    out_ += value ? "true" : "false";
    return *this;
  }
  RowObject& Text(std::string_view key, std::string text) {
    Key(key);
    // Plain ASCII, the common case, needs no escape and no library; the rest is the library's.
    const bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    if (plain) {
      out_ += '"';
      out_ += text;
      out_ += '"';
    } else {
      out_ += Dump(Json(std::move(text)));
    }
    return *this;
  }
  // An entry's name proper as its NameAsUtf8 text, written straight from its units; `exact` as NameAsUtf8
  // tells it.
  RowObject& Name(std::string_view key, std::u16string_view units, bool& exact) {
    Key(key);
    exact = AppendNameAsJson(out_, units);
    return *this;
  }
  // A member whose value is JSON text already.
  RowObject& Raw(std::string_view key, std::string_view json) {
    Key(key);
    out_ += json;
    return *this;
  }
  RowObject& Value(std::string_view key, const Json& value) {
    Key(key);
    out_ += Dump(value);
    return *this;
  }

 private:
  // Keys are the fixed names of this program: plain ASCII that needs no escaping.
  void Key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
  }

  std::string& out_;
  bool first_ = true;
};

}  // namespace zentrel
