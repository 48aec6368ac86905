#pragma once

namespace zentrel {

// How a system compares names unit by unit when it takes names that differ only in case as one: each
// UTF-16 unit maps to the one it is compared as.
using CaseFold = char16_t (*)(char16_t unit);

// The system's own folding for names, or null where names differ whenever their units do (POSIX). On
// Windows it is the upper-case table that CompareStringOrdinal(..., TRUE) compares by and that a file system
// copies when a volume is formatted, applied unit by unit, so that a character beyond U+FFFF keeps its case.
CaseFold SystemNameFold();

}  // namespace zentrel
