#pragma once

#include <string>
#include <string_view>

namespace zentrel {

// An entry's name is a run of UTF-16 units exactly as the file stores it, normally ending in one NUL unit
// that terminates it. Nothing makes the units well formed: a hostile or damaged file can hold NULs inside
// a name, no terminator at all, surrogates that stand alone, or control characters that would steer a
// terminal. These render such names without losing or hiding a unit.

// The name proper: the stored units without the terminating NUL.
std::u16string_view NameUnits(std::u16string_view stored);

// Whether the stored units end in the terminating NUL.
bool IsTerminated(std::u16string_view stored);

// The name for a terminal: in double quotes, as UTF-8, with \\ and \" for a backslash and a quote, \0 for
// a NUL, \xHH for the other C0 controls and DEL, and \uHHHH for the C1 controls, the characters that break
// or reorder lines (U+2028, U+2029, the bidirectional controls) and surrogates that stand alone. Every
// other character is shown as itself.
std::string QuotedName(std::u16string_view units);
// The same appended to `out`, for writers of many names that keep one buffer.
void AppendQuotedName(std::string& out, std::u16string_view units);

// QuotedName without its outer quotes, as a JSON string that an HTML script element can hold: quotes and
// backslashes escaped, and "<", ">" and "&" as \u003c, \u003e and \u0026, so that no markup can end the
// element. One pass over the units, where quoting and then escaping took two (a page holds a name a row).
void AppendQuotedNameAsScriptString(std::string& out, std::u16string_view units);

// QuotedName for a message, where a name of thousands of characters would bury what the message says:
// a name of up to 100 characters whole, a longer one as its first and last 40 in quotes with "..."
// between them and its length after it: "d/d/d/..."..."/d/leaf" (20004 characters).
std::string QuotedNameForMessage(std::u16string_view units);

// The name as plain UTF-8 for a JSON string, NULs and controls kept as characters. A surrogate that stands
// alone has no UTF-8 form and becomes U+FFFD; `exact` tells whether that happened.
struct Utf8Name {
  std::string text;
  bool exact = true;
};
Utf8Name NameAsUtf8(std::u16string_view units);
// The same appended to `out`; false when a surrogate stood alone.
bool AppendNameAsUtf8(std::string& out, std::u16string_view units);

// NameAsUtf8 as a JSON string, quotes and all, appended to `out`: byte for byte what Dump writes of that
// text (controls escaped as the JSON library escapes them, U+2028 and U+2029 as \u2028 and \u2029,
// everything else as UTF-8), without the text made first. False when a surrogate stood alone.
bool AppendNameAsJson(std::string& out, std::u16string_view units);

// A stored name for a listing: QuotedName of the name proper, and " (no terminating NUL)" after it when the
// stored units lack their terminator.
std::string ShownName(std::u16string_view stored);
// The same appended to `out`.
void AppendShownName(std::string& out, std::u16string_view stored);

}  // namespace zentrel
