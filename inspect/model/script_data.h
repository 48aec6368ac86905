#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "inspect/model/script_json.h"
#include "text/json_writer.h"
#include "text/name_text.h"

namespace zentrel::inspect {

// The text of ScriptData, made before the writer that appends to it.
struct ScriptDataText {
  std::string text;
};

// A page's data as JSON text for its script, collected and handed to `write` in pieces of about a
// mebibyte. Keys are this program's own names; every value that is text is written as
// AppendScriptJsonString writes it, so that no text of a cache can end the element that holds it.
class ScriptData : private ScriptDataText, public JsonWriter {
 public:
  explicit ScriptData(const std::function<void(std::string_view)>& write)
      : JsonWriter(text, AppendScriptJsonString), write_(write) {}
  ~ScriptData() { Flush(); }

  // A member holding an array of `count` values, each written by `item(row)`.
  template <typename WriteItem>
  ScriptData& Column(std::string_view key, std::size_t count, WriteItem item) {
    Key(key).Open('[');
    for (std::size_t row = 0; row < count; ++row) {
      item(row);
      if (Full()) Flush();
    }
    Close();
    return *this;
  }

  // A member holding an array of the numbers that `each(add)` hands to `add` one by one. They are put
  // together on the stack and appended a few kilobytes at a time: a page holds millions of them, which
  // one at a time through the writer took a fifth of its time. Items of a compact array need nothing but
  // the commas between them.
  template <typename ForEach>
  ScriptData& NumberArray(std::string_view key, ForEach each) {
    Key(key).Open('[');
    char buffer[4096];
    char* to = buffer;
    bool first = true;
    each([&](std::uint64_t value) {
      if (to > buffer + sizeof buffer - 24) {  // room for a comma and the longest number
        text.append(buffer, static_cast<std::size_t>(to - buffer));
        to = buffer;
        if (Full()) Flush();
      }
      if (!first) *to++ = ',';
      first = false;
      to = std::to_chars(to, buffer + sizeof buffer, value).ptr;
    });
    text.append(buffer, static_cast<std::size_t>(to - buffer));
    Close();
    if (Full()) Flush();
    return *this;
  }
  // A member holding an array of `count` numbers, each `number(row)`.
  template <typename NumberOf>
  ScriptData& Numbers(std::string_view key, std::size_t count, NumberOf number) {
    return NumberArray(key, [&](const auto& add) {
      for (std::size_t row = 0; row < count; ++row) add(number(row));
    });
  }

  // A name as the text report shows it, without the quotes around it, written straight from its units.
  ScriptData& ShownName(std::u16string_view units) {
    ValueNext();
    AppendQuotedNameAsScriptString(text, units);
    return *this;
  }

  // Whether enough text is collected to hand on.
  bool Full() const { return text.size() >= FlushBytes; }

  void Flush() {
    if (text.empty()) return;
    write_(text);
    text.clear();
  }

 private:
  static constexpr std::size_t FlushBytes = 1 << 20;
  const std::function<void(std::string_view)>& write_;
};

}  // namespace zentrel::inspect
