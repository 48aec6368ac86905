/*
 * Turns the problem kinds of loading and saving into phrases with no capital or full stop, to be
 * set into a longer message. Load problems need a composed string, since they can carry figures
 * and a system reason; save problems are fixed literals. Neither switch has a default, so a kind
 * without a phrase of its own falls through to a general one.
 */
#include "index/problem_text.h"

namespace zentrel {

std::string LoadProblemText(const LoadProblem& problem, const IndexHeader& header,
                            std::optional<std::uint64_t> fileBytes, std::string_view systemReason) {
  switch (problem.kind) {
    case LoadProblem::EndOfFile:
      // An unknown length compares unequal to 0, so then only `fileEnd` can show the file to be
      // empty.
      if (problem.fileEnd == 0 || fileBytes == 0u) return "the file is empty";
      return "the file ends after " + std::to_string(problem.fileEnd) + " bytes, but its header (" +
             std::to_string(header.entryCount()) + " entries, " + std::to_string(header.extentCount()) +
             " extents) makes the index at least " + std::to_string(problem.indexEnd) + " bytes long";
    case LoadProblem::ReadFailed:
      return systemReason.empty() ? "a read failed" : "a read failed: " + std::string(systemReason);
    case LoadProblem::OutOfMemory:
      return "its tables do not fit in memory";
    case LoadProblem::NoBuffer:
      return "no memory for the transfer buffer";
    case LoadProblem::None:
      break;
  }
  return "it could not be read";
}

// The view points at a string literal, so it stays valid after `problem` is gone.
std::string_view SaveProblemText(const SaveProblem& problem) {
  switch (problem.kind) {
    case SaveProblem::InconsistentTables:
      return "the four per-entry tables differ in length";
    case SaveProblem::TooManyRows:
      return "a table has more rows than the header's 32-bit count field can state";
    case SaveProblem::NoBlockSize:
      return "the block size is 0, so no figure can be counted in blocks";
    case SaveProblem::NoCapacity:
      return "the capacity is 0, so there is no usage figure";
    case SaveProblem::AreaTooLarge:
      return "the grown index area would not fit the header's 32-bit field";
    case SaveProblem::UsageTooLarge:
      return "the usage figure would not fit the header's 32-bit field";
    case SaveProblem::None:
      break;
  }
  return "the store refuses to save it";
}

}  // namespace zentrel
