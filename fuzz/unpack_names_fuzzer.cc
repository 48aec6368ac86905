// zentrel-unpack's handling of hostile names, held to the rules its manual states. An input is a run of
// entry names as a cache holds them (UTF-16 units, any of them), and for each the fuzzer checks:
//
// - the safe name (MakeSafeName): every component is a name a folder can hold on every system (no
//   separator, not empty, not "." or "..", no forbidden unit or lone surrogate, no trailing dot or space,
//   no Windows device name), the path inside DIR stays inside DIR, `changed` says whether it differs from
//   the stored name, the same name always gives the same path, and the safe name of a safe path is itself;
// - the claims (NameClaims), with and without a case fold: no two entries get one file, no file stands
//   where another entry needs a folder, a renamed path is the requested one with " (n)" added where the
//   manual says, a folder keeps the spelling first claimed, and the same names claimed again get the same
//   paths; another name for a written file (ClaimAnother) is free;
// - the patterns (MatchesPattern), with the first name as a pattern: the answer of a plain account of
//   the wildcards, worked out position by position.
//
// Input: a byte of choices, then names, each a byte giving its count of units and then its units, two bytes
// each, little-endian.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/name_case.h"
#include "platform/utf16.h"
#include "unpack/entry_pattern.h"
#include "unpack/name_claims.h"
#include "unpack/native_name.h"
#include "unpack/safe_name.h"

namespace zentrel::unpack {
namespace {

constexpr std::size_t MaxNames = 64;

[[noreturn]] void Fail(const char* rule) {
  std::fprintf(stderr, "unpack-names-fuzzer: broken rule: %s\n", rule);
  std::abort();
}

void Require(bool holds, const char* rule) {
  if (!holds) Fail(rule);
}

// A fold as Windows's upper-case table folds the Latin letters: the case the claims must see through.
char16_t LatinUpper(char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - 0x20);
  if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) return static_cast<char16_t>(unit - 0x20);
  return unit;
}

std::u16string Folded(std::u16string_view units, CaseFold fold) {
  std::u16string folded(units);
  if (fold) {
    for (char16_t& unit : folded) unit = fold(unit);
  }
  return folded;
}

// The units the manual lists as forbidden in a component.
bool Forbidden(char16_t unit) {
  if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit <= 0x9F)) return true;
  if (unit == 0x2028 || unit == 0x2029 || unit == 0x200E || unit == 0x200F) return true;
  if ((unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069)) return true;
  return std::u16string_view(u"<>:\"|?*/\\").find(unit) != std::u16string_view::npos;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and the superscript digits), CONIN$, CONOUT$: in any case, with any
// extension, and with spaces before the extension, which Windows drops.
bool IsDevice(std::u16string_view component) {
  std::u16string base(component.substr(0, component.find(u'.')));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  for (char16_t& unit : base) unit = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
  for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (base == device) return true;
  }
  if (base.size() != 4 || (base.compare(0, 3, u"COM") != 0 && base.compare(0, 3, u"LPT") != 0)) return false;
  const char16_t digit = base[3];
  return (digit >= u'0' && digit <= u'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

void CheckComponent(std::u16string_view component) {
  Require(!component.empty(), "a component is never empty");
  Require(component != u"." && component != u"..", "a component is never . or ..");
  for (std::size_t i = 0; i < component.size(); ++i) {
    const char16_t unit = component[i];
    Require(!Forbidden(unit), "a component holds no separator and no forbidden unit");
    if (IsHighSurrogate(unit)) {
      Require(i + 1 < component.size() && IsLowSurrogate(component[i + 1]), "a surrogate is never alone");
      ++i;
    } else {
      Require(!IsLowSurrogate(unit), "a surrogate is never alone");
    }
  }
  Require(component.back() != u'.' && component.back() != u' ', "a component ends in no dot or space");
  Require(!IsDevice(component), "a component is never a device name");
}

void CheckSafeName(std::u16string_view name, const SafeName& safe) {
  Require(safe.components.empty() == name.empty(), "only an empty name has no path");
  for (const std::u16string& component : safe.components) CheckComponent(component);
  std::u16string asStored(name);
  for (char16_t& unit : asStored) unit = unit == u'\\' ? u'/' : unit;
  const std::u16string path = JoinComponents(safe.components);
  Require(safe.changed == (path != asStored), "changed says whether the path differs from the name");

  const SafeName again = MakeSafeName(name);
  Require(again.components == safe.components && again.changed == safe.changed, "the same name, the same path");
  if (!path.empty()) {
    const SafeName ofPath = MakeSafeName(path);
    Require(ofPath.components == safe.components && !ofPath.changed, "the safe name of a safe path is itself");
    // Inside DIR, as the system takes the path: each component a name below the one before, nothing that
    // climbs out or starts anew.
    const NativePath root = NativePath("dir") / "inside";
    const NativePath inside = PathInside(root, path);
    const NativePath relative = inside.lexically_relative(root);
    Require(!relative.empty() && !relative.has_root_path(), "the path stays inside DIR");
    std::size_t count = 0;
    for (const NativePath& part : relative) {
      Require(part != ".." && part != ".", "the path stays inside DIR");
      ++count;
    }
    Require(count == safe.components.size(), "each component is one name inside DIR");
  }
}

// Whether `claimed` is `requested` or it with " (n)" added (n from 2 on): before the extension of a file,
// at the end of a folder; compared as the fold compares names.
bool IsRequestedOrSuffixed(std::u16string_view requested, std::u16string_view claimed, bool isFile, CaseFold fold) {
  const std::u16string want = Folded(requested, fold);
  const std::u16string got = Folded(claimed, fold);
  if (want == got) return true;
  const std::size_t dot = isFile ? want.rfind(u'.') : std::u16string::npos;
  const std::size_t at = dot == std::u16string::npos || dot == 0 ? want.size() : dot;
  const std::u16string_view head = std::u16string_view(want).substr(0, at);
  const std::u16string_view tail = std::u16string_view(want).substr(at);
  if (got.size() < want.size() + 4 || got.compare(0, head.size(), head) != 0) return false;
  if (got.compare(got.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::u16string_view suffix = std::u16string_view(got).substr(head.size(), got.size() - want.size());
  if (suffix.size() < 4 || suffix.substr(0, 2) != u" (" || suffix.back() != u')') return false;
  const std::u16string_view digits = suffix.substr(2, suffix.size() - 3);
  if (digits.empty() || digits[0] == u'0') return false;
  for (const char16_t unit : digits) {
    if (unit < u'0' || unit > u'9') return false;
  }
  return digits.size() > 1 || digits[0] >= u'2';
}

// Claims every safe name in order under `fold` and checks what the claims promise; returns the paths.
std::vector<std::vector<std::u16string>> CheckClaims(const std::vector<SafeName>& names, CaseFold fold,
                                                     bool claimAnother) {
  NameClaims claims(fold);
  std::vector<std::vector<std::u16string>> paths;
  std::set<std::u16string> files;
  std::set<std::u16string> folders;
  std::map<std::u16string, std::u16string> folderSpellings;
  for (const SafeName& name : names) {
    if (name.components.empty()) continue;
    bool renamed = false;
    std::vector<std::u16string> path = claims.Claim(name.components, renamed);
    Require(path.size() == name.components.size(), "a claim keeps the depth of the name");
    Require(renamed == (path != name.components), "renamed says whether the path differs");
    std::u16string folded;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const bool isFile = i + 1 == path.size();
      Require(IsRequestedOrSuffixed(name.components[i], path[i], isFile, fold),
              "a renamed component is the name with \" (n)\" added");
      CheckComponent(path[i]);
      if (!folded.empty()) folded += u'/';
      folded += Folded(path[i], fold);
      if (!isFile) {
        folders.insert(folded);
        const auto [spelling, first] = folderSpellings.try_emplace(folded, path[i]);
        Require(first || spelling->second == path[i], "a folder keeps the spelling first claimed");
      }
    }
    Require(files.insert(folded).second, "no two entries get one file");
    if (claimAnother && paths.size() % 3 == 0) {
      std::vector<std::u16string_view> components(path.begin(), path.end());
      const std::u16string other = claims.ClaimAnother(components);
      CheckComponent(other);
      std::u16string otherPath = folded.substr(0, folded.size() - Folded(path.back(), fold).size());
      otherPath += Folded(other, fold);
      Require(files.insert(otherPath).second, "another name for a written file is free");
    }
    paths.push_back(std::move(path));
  }
  for (const std::u16string& folder : folders) {
    Require(files.count(folder) == 0, "no file stands where an entry needs a folder");
  }
  return paths;
}

// The wildcards as the manual states them: * any run, ? any one character, [...] one of a set ([!...] or
// [^...] outside it, a ] first standing for itself, a-z a range), a [ without its ] itself, every other
// character itself; characters are code points. Each element is read as the manual reads it, and the
// whole name is matched position by position, every way at once, without the matcher's backtracking.
struct Element {
  enum class Kind { Star, Any, Set, Literal } kind = Kind::Literal;
  char32_t literal = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
};

std::vector<Element> Elements(const std::u32string& pattern) {
  std::vector<Element> elements;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] == U'*' || pattern[at] == U'?') {
      elements.push_back({.kind = pattern[at] == U'*' ? Element::Kind::Star : Element::Kind::Any});
      continue;
    }
    if (pattern[at] == U'[') {
      Element set{.kind = Element::Kind::Set};
      std::size_t i = at + 1;
      set.negated = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
      if (set.negated) ++i;
      const std::size_t first = i;
      for (; i < pattern.size() && (pattern[i] != U']' || i == first); ++i) {
        const bool range = i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']';
        set.ranges.push_back({pattern[i], pattern[range ? i + 2 : i]});
        if (range) i += 2;
      }
      if (i < pattern.size()) {
        elements.push_back(std::move(set));
        at = i;
        continue;
      }
    }
    elements.push_back({.literal = pattern[at]});
  }
  return elements;
}

bool ElementMatches(const Element& element, char32_t c) {
  if (element.kind == Element::Kind::Any) return true;
  if (element.kind == Element::Kind::Literal) return element.literal == c;
  bool in = false;
  for (const auto& [low, high] : element.ranges) in = in || (c >= low && c <= high);
  return in != element.negated;
}

std::u32string Points(std::u16string_view units) {
  std::u32string points;
  ForEachCodePoint(units, [&points](char32_t point, bool) { points += point; });
  return points;
}

// Whether the pattern matches the whole name: matches[j] says whether the elements read so far can end
// exactly before character j.
bool PlainMatch(std::u16string_view pattern, std::u16string_view name) {
  const std::vector<Element> elements = Elements(Points(pattern));
  const std::u32string points = Points(name);
  std::vector<bool> matches(points.size() + 1, false);
  matches[0] = true;
  for (const Element& element : elements) {
    std::vector<bool> next(points.size() + 1, false);
    for (std::size_t j = 0; j <= points.size(); ++j) {
      if (element.kind == Element::Kind::Star) {
        next[j] = matches[j] || (j > 0 && next[j - 1]);
      } else if (j > 0) {
        next[j] = matches[j - 1] && ElementMatches(element, points[j - 1]);
      }
    }
    matches = std::move(next);
  }
  return matches[points.size()];
}

// The names of an input, and its choices.
struct Input {
  bool fold = false;          // claim as Windows does, names differing in case being one
  bool claimAnother = false;  // ask for another name for some written files
  bool patterns = false;      // the first name is a pattern for the others
  std::vector<std::u16string> names;
};

Input ReadInput(const std::uint8_t* data, std::size_t size) {
  Input input;
  if (size == 0) return input;
  input.fold = (data[0] & 1) != 0;
  input.claimAnother = (data[0] & 2) != 0;
  input.patterns = (data[0] & 4) != 0;
  std::size_t at = 1;
  while (at < size && input.names.size() < MaxNames) {
    const std::size_t units = data[at++];
    std::u16string name;
    for (std::size_t i = 0; i < units && at + 1 < size; ++i, at += 2) {
      name += static_cast<char16_t>(data[at] | data[at + 1] << 8);
    }
    input.names.push_back(std::move(name));
  }
  return input;
}

}  // namespace
}  // namespace zentrel::unpack

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zentrel::unpack;
  const Input input = ReadInput(data, size);
  std::vector<SafeName> safe;
  for (const std::u16string& name : input.names) {
    safe.push_back(MakeSafeName(name));
    CheckSafeName(name, safe.back());
  }
  const zentrel::CaseFold fold = input.fold ? &LatinUpper : zentrel::SystemNameFold();
  const auto paths = CheckClaims(safe, fold, input.claimAnother);
  Require(CheckClaims(safe, fold, input.claimAnother) == paths, "the same names claimed again, the same paths");
  if (input.patterns && !input.names.empty()) {
    const std::u16string& pattern = input.names.front();
    for (const std::u16string& name : input.names) {
      Require(MatchesPattern(pattern, name) == PlainMatch(pattern, name), "a pattern matches as the manual says");
    }
  }
  return 0;
}
