#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "index/cache_index.h"

namespace zentrel {

// Why an index did not load, in the words both companions print after "cannot load the index: ". The
// header is the one the failed load left (its counts tell how long the index claims to be); `fileBytes`
// is the file's length when the system told it; `systemReason`, the system's words for a failed read.
std::string LoadProblemText(const LoadProblem& problem, const IndexHeader& header,
                            std::optional<std::uint64_t> fileBytes, std::string_view systemReason);

// Why the store refuses to save an index, in the words zentrel-inspect's plan prints.
std::string_view SaveProblemText(const SaveProblem& problem);

}  // namespace zentrel
