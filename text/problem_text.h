#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "index/cache_index.h"
#include "index/output_guard.h"

namespace zentrel {

// Why an index did not load, in the words both companions print after "cannot load the index: ". The
// header is the one the failed load left (its counts tell how long the index claims to be); `fileBytes`
// is the file's length when the system told it; `systemReason`, the system's words for a failed read.
std::string LoadProblemText(const LoadProblem& problem, const IndexHeader& header,
                            std::optional<std::uint64_t> fileBytes, std::string_view systemReason);

// The version of a file that holds no index the companions read, as far as its first bytes tell: a version
// that is neither of the two the loader reads (most often a file that is no index at all, a text file say,
// or else an index of a later version, whose header alone the loader keeps), stated by bytes the file
// holds. `loaded` and `problem` are the load's outcome. Nothing for every other file.
std::optional<std::uint32_t> UnknownVersionOf(const IndexHeader& header, bool loaded, const LoadProblem& problem);

// What both companions say of such a file, in place of any figure from its header:
// "not a zentrel index (version 0x654E2023 is not one this program reads)".
std::string UnknownVersionText(std::uint32_t version);

// What an existing file named as an output holds, for the line that says why it is kept: "a zentrel cache",
// "a zentrel cache cut short inside its index", "a zentrel index of version 0x10018, which this program
// does not read", and so on, for every kind of the index family; empty for a file of no kind of it.
std::string ExistingOutputText(const ExistingOutput& existing);

// Why the store refuses to save an index, in the words zentrel-inspect's plan prints.
std::string_view SaveProblemText(const SaveProblem& problem);

// Why a companion writes nothing to standard output, which goes into the file `shownPath` that it was to
// read: "cache.zcache: standard output goes into this file, which is never written: send the output
// elsewhere".
std::string OutputIntoFileText(std::string_view shownPath);

// Why a companion does not make its product (`product`: "the page"): standard output was closed when the
// program started, so the product would reach nobody.
std::string ClosedOutputText(std::string_view product);

}  // namespace zentrel
