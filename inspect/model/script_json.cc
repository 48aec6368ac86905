#include "inspect/model/script_json.h"

#include <array>

#include "platform/hex.h"

namespace zentrel::inspect {
namespace {

void AppendUnitEscape(std::string& out, unsigned unit) {
  out += "\\u";
  AppendHex(out, unit, 4, HexLetters::Lower);
}

}  // namespace

void AppendScriptJsonString(std::string& out, std::string_view utf8) {
  // The bytes that need a look: the controls, the quote, the backslash, "<", ">", "&", and the first byte
  // of U+2028 and U+2029.
  static constexpr auto Notable = [] {
    std::array<bool, 256> notable{};
    for (unsigned byte = 0; byte < 0x20; ++byte) notable[byte] = true;
    for (const unsigned char byte : {'"', '\\', '<', '>', '&', '\xE2'}) notable[byte] = true;
    return notable;
  }();
  out += '"';
  std::size_t plainFrom = 0;  // the start of the run of bytes that go out as they are
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (!Notable[byte]) continue;
    const bool lineSeparator = byte == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                               (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xA8;  // U+2028, U+2029
    if (byte == 0xE2 && !lineSeparator) continue;
    out.append(utf8.substr(plainFrom, i - plainFrom));
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (lineSeparator) {
      AppendUnitEscape(out, 0x2000u + static_cast<unsigned char>(utf8[i + 2]) - 0x80u);
      i += 2;
    } else {
      AppendUnitEscape(out, byte);
    }
    plainFrom = i + 1;
  }
  out.append(utf8.substr(plainFrom));
  out += '"';
}

}  // namespace zentrel::inspect
