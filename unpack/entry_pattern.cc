/*
 * Picks the rows of a name table that the patterns select and the exclusions do not. A pattern
 * text is parsed into either a row number or a text to match; SelectEntries then goes through the
 * rows once and collects the chosen ones in table order, along with the indexes of patterns that
 * hit nothing. Matching works on code points, so '?' takes a whole character even where UTF-16
 * needs two units.
 */
#include "unpack/entry_pattern.h"

#include <algorithm>

#include "platform/utf16.h"
#include "text/name_text.h"

namespace zentrel::unpack {
namespace {

constexpr char32_t Star = U'*';

std::u32string CodePoints(std::u16string_view units) {
  std::u32string points;
  points.reserve(units.size());
  ForEachCodePoint(units, [&points](char32_t point, bool) { points += point; });
  return points;
}

// Matches one character against the element of `pattern` at `at`, and sets `next` past that element.
bool MatchesElement(const std::u32string& pattern, std::size_t at, char32_t c, std::size_t& next) {
  if (pattern[at] == U'?') {
    next = at + 1;
    return true;
  }
  if (pattern[at] == U'[') {
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
    if (negated) ++i;
    const std::size_t setStart = i;
    bool inSet = false;
    // A ']' right after the opening, or after the negation, is a member of the set, so "[]a]"
    // matches ']' or 'a'.
    for (; i < pattern.size() && (pattern[i] != U']' || i == setStart); ++i) {
      // A '-' makes a range only between two members: "[a-c]" takes b, while in "[a-]" it stands
      // for itself.
      if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
        inSet = inSet || (c >= pattern[i] && c <= pattern[i + 2]);
        i += 2;
      } else {
        inSet = inSet || c == pattern[i];
      }
    }
    if (i < pattern.size()) {
      next = i + 1;
      return inSet != negated;
    }
    // No closing ']': the '[' is an ordinary character.
  }
  next = at + 1;
  return pattern[at] == c;
}

}  // namespace

bool MatchesPattern(std::u16string_view patternUnits, std::u16string_view nameUnits) {
  const std::u32string pattern = CodePoints(patternUnits);
  const std::u32string name = CodePoints(nameUnits);
  // The usual single-backtrack matcher: on a mismatch, the last '*' takes one more character. Linear in
  // the pattern for each position of the name, so no pattern can make it run away.
  std::size_t p = 0, n = 0;
  // For "*ab" against "aab", the 'b' fails on the second 'a'; the star then takes the first 'a', p
  // and n both return to 1, and the rest matches.
  std::size_t starP = std::u32string::npos, starN = 0;
  while (n < name.size()) {
    std::size_t next = 0;
    if (p < pattern.size() && pattern[p] == Star) {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && MatchesElement(pattern, p, name[n], next)) {
      p = next;
      ++n;
    } else if (starP != std::u32string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == Star) ++p;
  return p == pattern.size();
}

EntryPattern ParseEntryPattern(std::u16string_view text) {
  EntryPattern pattern{std::u16string(text), std::nullopt};
  // A lone "#" stays a name pattern, as does "#12a" below.
  if (text.size() < 2 || text[0] != u'#') return pattern;
  std::uint64_t row = 0;
  for (const char16_t unit : text.substr(1)) {
    if (unit < u'0' || unit > u'9') return pattern;
    // Past 32 bits the number stops growing, so a long run of digits cannot wrap round to a real
    // row.
    row = row > 0xFFFFFFFFull ? row : row * 10 + (unit - u'0');
  }
  pattern.row = row;
  return pattern;
}

namespace {

bool Selects(const EntryPattern& pattern, const NameTable& names, std::size_t row) {
  return pattern.row ? *pattern.row == row : MatchesPattern(pattern.text, NameUnits(names[row]));
}

}  // namespace

Selection SelectEntries(const NameTable& names, const std::vector<EntryPattern>& patterns,
                        const std::vector<EntryPattern>& exclusions) {
  Selection selection;
  std::vector<bool> matched(patterns.size(), false);
  if (patterns.empty()) selection.rows.reserve(names.size());
  for (std::size_t row = 0; row < names.size(); ++row) {
    bool selected = patterns.empty();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      const bool hit = Selects(patterns[i], names, row);
      // Noted before the exclusions are applied, so a pattern whose entries are all excluded is
      // not reported as unmatched. The loop goes on after a hit, since later patterns need their
      // marks too.
      if (hit) matched[i] = true;
      selected = selected || hit;
    }
    const auto excludes = [&names, row](const EntryPattern& exclusion) { return Selects(exclusion, names, row); };
    if (selected && std::none_of(exclusions.begin(), exclusions.end(), excludes)) {
      selection.rows.push_back(static_cast<std::uint32_t>(row));
    }
  }
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!matched[i]) selection.unmatched.push_back(i);
  }
  return selection;
}

}  // namespace zentrel::unpack
