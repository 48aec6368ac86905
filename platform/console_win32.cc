#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace zentrel {
namespace {

constexpr std::string_view Placeholder = "%ws";

// Standard output when it is a console, null otherwise (a file, a pipe, a device such as NUL).
HANDLE ConsoleOutput() {
  static const HANDLE console = [] {
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return output != nullptr && output != INVALID_HANDLE_VALUE && ::GetConsoleMode(output, &mode) ? output : nullptr;
  }();
  return console;
}

void AppendUtf8(std::string& out, char32_t point) {
  auto unit = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (point < 0x80) {
    unit(point);
  } else if (point < 0x800) {
    unit(0xC0 | point >> 6);
    unit(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    unit(0xE0 | point >> 12);
    unit(0x80 | (point >> 6 & 0x3F));
    unit(0x80 | (point & 0x3F));
  } else {
    unit(0xF0 | point >> 18);
    unit(0x80 | (point >> 12 & 0x3F));
    unit(0x80 | (point >> 6 & 0x3F));
    unit(0x80 | (point & 0x3F));
  }
}

// UTF-8 of a path's UTF-16 units. Windows does not check that names pair their surrogates, so a surrogate
// that stands alone is encoded as if it were a code point of its own (the generalised UTF-8 known as
// WTF-8): every unit is shown, and the bytes still map back to exactly the units given.
std::string Utf8Of(std::wstring_view units) {
  std::string out;
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    const bool pairs = unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                       units[i + 1] < 0xE000;
    if (pairs) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

// A console takes UTF-16 directly, so every character of a path is shown whatever the console's code
// page. Line ends are written as the console expects them from a text-mode stream.
void ShowOnConsole(HANDLE console, std::string_view format, const NativeString* path) {
  std::wstring text;
  auto append = [&text](std::string_view ascii) {
    for (const char c : ascii) {
      if (c == '\n') text.push_back(L'\r');
      text.push_back(static_cast<unsigned char>(c));
    }
  };
  for (auto at = format.find(Placeholder); path && at != std::string_view::npos; at = format.find(Placeholder)) {
    append(format.substr(0, at));
    text += *path;
    format.remove_prefix(at + Placeholder.size());
  }
  append(format);
  for (std::wstring_view rest = text; !rest.empty();) {
    DWORD written = 0;
    if (!::WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0)
      return;
    rest.remove_prefix(written);
  }
}

// Anywhere else the message goes through the runtime's standard output in text mode, each line feed
// leaving as carriage return and line feed, and a path in UTF-8, the encoding that readers of a redirected
// output can take without knowing the code page of the console that was not there.
void WriteToStream(std::string_view format, const NativeString* path) {
  std::string text;
  for (auto at = format.find(Placeholder); path && at != std::string_view::npos; at = format.find(Placeholder)) {
    text += format.substr(0, at);
    text += Utf8Of(*path);
    format.remove_prefix(at + Placeholder.size());
  }
  text += format;
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void Print(std::string_view format, const NativeString* path) {
  if (HANDLE console = ConsoleOutput()) {
    ShowOnConsole(console, format, path);
  } else {
    WriteToStream(format, path);
  }
}

}  // namespace

void PrintMessage(std::string_view format) { Print(format, nullptr); }

void PrintMessage(std::string_view format, const NativePath& path) { Print(format, &path.native()); }

}  // namespace zentrel
