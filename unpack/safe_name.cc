/*
 * Turns a stored name into path components: it is split at both separators, its root is dropped,
 * and each part left is cleaned on its own. Until SafeComponent builds a string of its own, the
 * parts are views into the caller's name. The root has to go before the cleaning, which would turn
 * the "?" or ':' that marks it into '_'.
 */
#include "unpack/safe_name.h"

#include <algorithm>
#include <array>

#include "platform/utf16.h"

namespace zentrel::unpack {
namespace {

bool IsSeparator(char16_t unit) { return unit == u'/' || unit == u'\\'; }

bool IsForbidden(char16_t unit) {
  if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit <= 0x9F)) return true;
  if (unit == 0x200E || unit == 0x200F || unit == 0x2028 || unit == 0x2029) return true;
  if ((unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069)) return true;
  return std::u16string_view(u"<>:\"|?*").find(unit) != std::u16string_view::npos;
}

char16_t AsciiUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit; }

// Windows opens a device for these names whatever extension follows and whatever case they are in.
bool IsDeviceName(std::u16string_view component) {
  // Only what stands before the first dot counts, less the spaces at its end: "con .tar.gz" is
  // compared as "CON".
  std::u16string_view base = component.substr(0, component.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  std::u16string upper(base);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  static constexpr std::array<std::u16string_view, 6> Fixed = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  if (std::find(Fixed.begin(), Fixed.end(), upper) != Fixed.end()) return true;
  if (upper.size() != 4 || (upper.compare(0, 3, u"COM") != 0 && upper.compare(0, 3, u"LPT") != 0)) return false;
  const char16_t digit = upper[3];
  return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

bool IsDriveLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

std::vector<std::u16string_view> SplitAtSeparators(std::u16string_view name) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  // The loop runs one step past the end to push the last part too; "a//b" gives an empty part in
  // the middle.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Drops what would make the name start anywhere but inside the output folder: a device prefix of a rooted
// name ("\\?\", "\\.\", "\??\") and a drive, with or without a separator after it.
void DropRoot(std::vector<std::u16string_view>& parts, bool rooted) {
  std::size_t first = 0;
  while (first < parts.size() && parts[first].empty()) ++first;
  // "\\?\C:\a" splits into "", "", "?", "C:" and "a": `first` passes the empty parts and the "?",
  // and "C:" is then cut to an empty part that MakeSafeName skips. Without a leading separator a
  // "?" is an ordinary part and becomes "_".
  if (rooted && first < parts.size() && (parts[first] == u"?" || parts[first] == u"??" || parts[first] == u".")) {
    ++first;
  }
  if (first < parts.size() && parts[first].size() >= 2 && IsDriveLetter(parts[first][0]) && parts[first][1] == u':') {
    parts[first].remove_prefix(2);
  }
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(first));
}

std::u16string SafeComponent(std::u16string_view part) {
  std::u16string safe;
  safe.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char16_t unit = part[i];
    // A whole pair is copied and `i` steps over its second half, which would otherwise be taken
    // for a lone surrogate.
    if (IsHighSurrogate(unit) && i + 1 < part.size() && IsLowSurrogate(part[i + 1])) {
      safe += unit;
      safe += part[++i];
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || IsForbidden(unit)) {
      safe += u'_';
    } else {
      safe += unit;
    }
  }
  while (!safe.empty() && (safe.back() == u'.' || safe.back() == u' ')) safe.pop_back();
  if (safe.empty()) return u"_";
  // The '_' goes in front because the check reads the part before the first dot: "nul.txt" becomes
  // "_nul.txt".
  if (IsDeviceName(safe)) safe.insert(safe.begin(), u'_');
  return safe;
}

}  // namespace

SafeName MakeSafeName(std::u16string_view name) {
  SafeName safe;
  // The look at name[0] below needs at least one unit.
  if (name.empty()) return safe;
  std::vector<std::u16string_view> parts = SplitAtSeparators(name);
  DropRoot(parts, IsSeparator(name[0]));
  for (const std::u16string_view part : parts) {
    // A ".." is dropped, not resolved: "a/../b" gives "a/b".
    if (part.empty() || part == u"." || part == u"..") continue;
    safe.components.push_back(SafeComponent(part));
  }
  if (safe.components.empty()) safe.components.push_back(u"_");
  std::u16string asStored(name);
  std::replace(asStored.begin(), asStored.end(), u'\\', u'/');
  // "a\b" counts as unchanged, while "/a" loses its separator and counts as changed.
  safe.changed = JoinComponents(safe.components) != asStored;
  return safe;
}

std::u16string JoinComponents(const std::vector<std::u16string>& components) {
  std::u16string joined;
  for (const std::u16string& component : components) {
    // An empty `joined` marks the first component, which holds as long as no component is empty;
    // MakeSafeName makes none.
    if (!joined.empty()) joined += u'/';
    joined += component;
  }
  return joined;
}

}  // namespace zentrel::unpack
