#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/name_table.h"

namespace zentrel::unpack {

// Whether `name` matches the wildcard `pattern` as unzip matches names: '*' any run of characters ('/'
// included), '?' any one character, "[...]" one character of a set ("[a-z0-9_]"; "[!...]" or "[^...]" for
// one outside it; a ']' first in the set stands for itself). Every other character, and a '[' without its
// ']', matches itself; case counts. Characters are code points, a surrogate pair being one.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name);

// One PATTERN of the command line: "#N" selects entry N, anything else is a wildcard pattern for the names.
struct EntryPattern {
  std::u16string text;               // as given, for messages
  std::optional<std::uint64_t> row;  // "#N"; a number too large for any entry selects none
};

EntryPattern ParseEntryPattern(std::u16string_view text);

// The rows selected, in index order, each once; every row when there are no patterns, less those that an
// exclusion (-x) selects. `unmatched` lists the patterns that selected nothing; an exclusion that selects
// nothing is no fault, since what it leaves out is not there.
struct Selection {
  std::vector<std::uint32_t> rows;
  std::vector<std::size_t> unmatched;
};
Selection SelectEntries(const NameTable& names, const std::vector<EntryPattern>& patterns,
                        const std::vector<EntryPattern>& exclusions = {});

}  // namespace zentrel::unpack
