#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/hex.h"
#include "platform/path_placeholder.h"
#include "platform/path_text.h"
#include "platform/system/console.h"
#include "platform/system/console_handle.h"
#include "platform/system/process.h"
#include "platform/utf16.h"
#include "platform/utf8.h"

namespace zentrel {

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}
namespace {

// Set once a write to a console standard output fails, for FlushOutput: such output never passes
// through the runtime's stream, whose error flag would otherwise tell.
bool consoleOutputLost = false;

// Set by KeepLineFeedsAsGiven: line feeds on standard output are no longer written as CR LF.
bool lineFeedsAsGiven = false;

// The standard handle when it is a console, null otherwise (a file, a pipe, a device such as NUL).
HANDLE ConsoleOf(DWORD standardHandle) {
  HANDLE handle = ::GetStdHandle(standardHandle);
  return IsConsoleHandle(handle) ? handle : nullptr;
}

HANDLE ConsoleOutput() {
  static const HANDLE console = ConsoleOf(STD_OUTPUT_HANDLE);
  return console;
}

HANDLE ConsoleError() {
  static const HANDLE console = ConsoleOf(STD_ERROR_HANDLE);
  return console;
}

// Windows does not check that names pair their surrogates, so a path can hold a surrogate that stands
// alone, which has no UTF-8 form of its own.
enum class LoneSurrogate {
  // Encoded as if it were a code point of its own (the generalised UTF-8 known as WTF-8): the bytes still
  // map back to exactly the units given.
  Encoded,
  // Written as the six characters \uHHHH, so that the text stays valid UTF-8.
  Escaped,
};

// UTF-8 of a path's UTF-16 units; every unit is shown.
std::string Utf8Of(std::wstring_view units, LoneSurrogate lone) {
  std::string out;
  out.reserve(units.size() * 3);
  ForEachCodePoint(units, [&out, lone](char32_t point, bool alone) {
    if (alone && lone == LoneSurrogate::Escaped) {
      out += "\\u";
      AppendHex(out, point, 4);
    } else {
      AppendUtf8(out, point);
    }
  });
  return out;
}

// A console takes UTF-16 directly, so every character is shown whatever the console's code page. Line
// ends are written as the console expects them from a text-mode stream.
void AppendForConsole(std::wstring& text, std::wstring_view units) {
  for (const wchar_t unit : units) {
    if (unit == L'\n' && !lineFeedsAsGiven) text.push_back(L'\r');
    text.push_back(unit);
  }
}

void AppendUtf8ForConsole(std::wstring& text, std::string_view utf8) {
  if (utf8.empty()) return;
  // A sequence that is not UTF-8 shows as U+FFFD.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring units(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), units.data(), length);
  AppendForConsole(text, units);
}

// False when the console took less than all of `text`. The pieces stay small because older consoles
// refuse large writes, and a piece never ends between the two halves of a surrogate pair.
bool WriteToConsole(HANDLE console, std::wstring_view text) {
  constexpr std::size_t PieceUnits = 8192;
  while (!text.empty()) {
    std::size_t piece = text.size() < PieceUnits ? text.size() : PieceUnits;
    if (piece < text.size() && IsHighSurrogate(text[piece - 1])) --piece;
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data(), static_cast<DWORD>(piece), &written, nullptr) || written == 0)
      return false;
    text.remove_prefix(written);
  }
  return true;
}

void ShowOnConsole(HANDLE console, std::string_view format, const NativeString* path) {
  std::wstring text;
  if (path) {
    ForEachMessagePiece(
        format, [&text](std::string_view piece) { AppendUtf8ForConsole(text, piece); },
        [&text, path] { AppendForConsole(text, *path); });
  } else {
    AppendUtf8ForConsole(text, format);
  }
  if (!WriteToConsole(console, text)) consoleOutputLost = true;
}

// Anywhere else the message goes through the runtime's standard output in text mode, each line feed
// leaving as carriage return and line feed, and a path in UTF-8, the encoding that readers of a redirected
// output can take without knowing the code page of the console that was not there.
void WriteToStream(std::string_view format, const NativeString* path) {
  std::string text;
  if (path) {
    ForEachMessagePiece(
        format, [&text](std::string_view piece) { text += piece; },
        [&text, path] { text += Utf8Of(*path, LoneSurrogate::Encoded); });
  } else {
    text = format;
  }
  std::fwrite(text.data(), 1, text.size(), StandardOutputStream());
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

void PrintText(std::string_view utf8) {
  if (HANDLE console = ConsoleOutput()) {
    ShowOnConsole(console, utf8, nullptr);
  } else {
    std::fwrite(utf8.data(), 1, utf8.size(), StandardOutputStream());
  }
}

void PrintErrorText(std::string_view utf8) {
  if (HANDLE console = ConsoleError()) {
    std::wstring text;
    AppendUtf8ForConsole(text, utf8);
    WriteToConsole(console, text);
  } else {
    std::fwrite(utf8.data(), 1, utf8.size(), StandardErrorStream());
  }
}

void KeepLineFeedsAsGiven() {
  std::FILE* output = StandardOutputStream();
  std::fflush(output);
  _setmode(_fileno(output), _O_BINARY);
  lineFeedsAsGiven = true;
}

bool FlushOutput() {
  std::FILE* output = StandardOutputStream();
  return std::fflush(output) == 0 && !std::ferror(output) && !consoleOutputLost;
}

std::string PathText(const NativePath& path) { return Utf8Of(path.native(), LoneSurrogate::Escaped); }

}  // namespace zentrel
