#include "index/problem_text.h"

namespace zentrel {

std::string LoadProblemText(const LoadProblem& problem, const IndexHeader& header,
                            std::optional<std::uint64_t> fileBytes) {
  switch (problem.kind) {
    case LoadProblem::EndOfFile:
      if (problem.fileEnd == 0 || fileBytes == 0u) return "the file is empty";
      return "the file ends after " + std::to_string(problem.fileEnd) + " bytes, but its header (" +
             std::to_string(header.entryCount()) + " entries, " + std::to_string(header.extentCount()) +
             " extents) makes the index at least " + std::to_string(problem.indexEnd) + " bytes long";
    case LoadProblem::ReadFailed:
      return "a read failed";
    case LoadProblem::OutOfMemory:
      return "its tables do not fit in memory";
    case LoadProblem::NoBuffer:
      return "no memory for the transfer buffer";
    case LoadProblem::None:
      break;
  }
  return "it could not be read";
}

}  // namespace zentrel
