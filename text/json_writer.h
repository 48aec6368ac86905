#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/name_text.h"
#include "text/number_text.h"

namespace zentrel {

using Json = nlohmann::ordered_json;

// U+2028 and U+2029 may stand raw in a JSON string, but a reader that splits lines as JavaScript does, or
// Python's str.splitlines(), ends a line at either and breaks a row of NDJSON in two. Every string the
// programs write has them as \u2028 and \u2029; in JSON text their bytes can only stand inside a string, so
// the escape is made over the whole text from `from` on.
inline void EscapeLineSeparators(std::string& json, std::size_t from = 0) {
  const auto separatorAt = [&json](std::size_t at) {
    return at + 2 < json.size() && json[at + 1] == '\x80' && (json[at + 2] == '\xA8' || json[at + 2] == '\xA9');
  };
  std::size_t at = json.find('\xE2', from);
  while (at != std::string::npos && !separatorAt(at)) at = json.find('\xE2', at + 1);
  if (at == std::string::npos) return;
  std::string escaped = json.substr(0, at);
  for (; at < json.size(); ++at) {
    if (json[at] == '\xE2' && separatorAt(at)) {
      escaped += json[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      at += 2;
    } else {
      escaped += json[at];
    }
  }
  json = std::move(escaped);
}

// Compact, and never throwing: text that is not UTF-8 (it cannot come from here) would become U+FFFD.
inline std::string Dump(const Json& value) {
  std::string json = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  EscapeLineSeparators(json);
  return json;
}

// How text is written as a JSON string: `utf8` appended to `out`, quotes and escapes and all.
using AppendJsonString = void (*)(std::string& out, std::string_view utf8);

// By the JSON library's rules: plain ASCII, the common case, as it is, and the rest escaped by the library.
inline void AppendLibraryJsonString(std::string& out, std::string_view utf8) {
  const bool plain =
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  if (plain) {
    out += '"';
    out += utf8;
    out += '"';
  } else {
    out += Dump(Json(std::string(utf8)));
  }
}

// Where the parts of one object or array go, besides its brackets.
struct JsonLayout {
  std::string_view first;    // after the opening bracket, before the first member or item
  std::string_view between;  // between two members or items
  std::string_view colon;    // between a member's key and its value
  std::string_view last;     // after the last member or item, before the closing bracket
};

// {"a":1,"b":[2,3]}
inline constexpr JsonLayout CompactJson{"", ",", ":", ""};
// A document: each member on a line of its own, indented by two.
inline constexpr JsonLayout MemberPerLine{"\n  ", ",\n  ", ": ", "\n"};
// An array of a document's rows: each row on a line of its own, indented by four.
inline constexpr JsonLayout RowPerLine{"\n    ", ",\n    ", ":", "\n  "};

// JSON text appended to a string value by value: the one writer of the programs' documents, rows and page
// data, and the one place that knows where the commas, colons and brackets go. In an object each value
// follows its Key; in an array the values follow one another. An empty object or array is "{}" or "[]"
// whatever its layout. Keys are the programs' own names, plain ASCII that needs no escape.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out, AppendJsonString appendString = AppendLibraryJsonString)
      : out_(out), appendString_(appendString) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // '{' or '[', closed by the matching Close.
  JsonWriter& Open(char bracket, const JsonLayout& layout = CompactJson) {
    BeforeValue();
    out_ += bracket;
    levels_[depth_++] = {.close = bracket == '{' ? '}' : ']', .empty = true, .layout = &layout};
    return *this;
  }
  JsonWriter& Close() {
    const Level& level = levels_[--depth_];
    if (!level.empty) out_ += level.layout->last;
    out_ += level.close;
    return *this;
  }

  JsonWriter& Key(std::string_view key) {
    Separate();
    // A row of a listing has a dozen keys: each goes out in one piece, quotes and colon with it.
    const std::string_view colon = levels_[depth_ - 1].layout->colon;
    char piece[64];
    if (key.size() + colon.size() + 2 <= sizeof piece) {
      piece[0] = '"';
      std::memcpy(piece + 1, key.data(), key.size());
      piece[key.size() + 1] = '"';
      std::memcpy(piece + key.size() + 2, colon.data(), colon.size());
      out_.append(piece, key.size() + colon.size() + 2);
    } else {
      out_ += '"';
      out_ += key;
      out_ += '"';
      out_ += colon;
    }
    afterKey_ = true;
    return *this;
  }

  JsonWriter& Number(std::uint64_t value) {
    BeforeValue();
    AppendDecimal(out_, value);
    return *this;
  }
  JsonWriter& OptionalNumber(const std::optional<std::uint64_t>& value) { return value ? Number(*value) : Null(); }
  JsonWriter& Bool(bool value) { return Raw(value ? "true" : "false"); }
  JsonWriter& Null() { return Raw("null"); }
  JsonWriter& Text(std::string_view utf8) {
    BeforeValue();
    appendString_(out_, utf8);
    return *this;
  }
  // An entry's name proper as its NameAsUtf8 text, written straight from its units; `exact` as NameAsUtf8
  // tells it.
  JsonWriter& Name(std::u16string_view units, bool& exact) {
    BeforeValue();
    exact = AppendNameAsJson(out_, units);
    return *this;
  }
  // A value that is JSON text already.
  JsonWriter& Raw(std::string_view json) {
    BeforeValue();
    out_ += json;
    return *this;
  }
  JsonWriter& Value(const Json& value) { return Raw(Dump(value)); }
  // What goes before the next value, whose text the caller then appends to the string itself (a row that
  // another writer composes in place).
  JsonWriter& ValueNext() { return Raw({}); }

 private:
  struct Level {
    char close;
    bool empty;
    const JsonLayout* layout;
  };
  static constexpr std::size_t MaxDepth = 8;

  // Before a member's key, or an item of an array: the separator of the container it goes in.
  void Separate() {
    Level& level = levels_[depth_ - 1];
    out_ += level.empty ? level.layout->first : level.layout->between;
    level.empty = false;
  }
  void BeforeValue() {
    if (afterKey_) {
      afterKey_ = false;
    } else if (depth_ != 0) {
      Separate();
    }
  }

  std::string& out_;
  AppendJsonString appendString_;
  std::array<Level, MaxDepth> levels_;
  std::size_t depth_ = 0;
  bool afterKey_ = false;
};

}  // namespace zentrel
