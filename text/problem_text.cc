/*
 * Puts the outcomes of loading, classifying and saving an index into English phrases, which
 * callers build into their own messages; no text here ends in a full stop or line feed. The
 * functions keep no state and print nothing. Those that switch on a kind leave the kinds without
 * words of their own to the return after the switch. A version the loader does not read is worded
 * in UnknownVersionText alone, which LoadProblemText calls too, while UnknownVersionOf first
 * settles whether the file really states such a version.
 */
#include "text/problem_text.h"

#include "index/format.h"
#include "text/number_text.h"

namespace zentrel {

std::string LoadProblemText(const LoadProblem& problem, const IndexHeader& header,
                            std::optional<std::uint64_t> fileBytes, std::string_view systemReason) {
  switch (problem.kind) {
    case LoadProblem::Kind::EndOfFile:
      // An unset `fileBytes` never equals 0, so a file of unknown length counts as empty only by
      // `fileEnd`.
      if (problem.fileEnd == 0 || fileBytes == 0u) return "the file is empty";
      // The counts that would say how long the index is lie in bytes the file does not hold.
      if (problem.fileEnd < HeaderBytes) {
        // Zero was answered above, so 1 is the one value that needs the singular.
        return "the file ends after " + std::to_string(problem.fileEnd) + (problem.fileEnd == 1 ? " byte" : " bytes") +
               ", before the end of a header (" + std::to_string(HeaderBytes) + " bytes)";
      }
      // The file reaches at least the end of its header here, so the two counts can be quoted.
      return "the file ends after " + std::to_string(problem.fileEnd) + " bytes, but its header (" +
             std::to_string(header.entryCount()) + " entries, " + std::to_string(header.extentCount()) +
             " extents) makes the index at least " + std::to_string(problem.indexEnd) + " bytes long";
    case LoadProblem::Kind::ReadFailed:
      // Without the system's words the colon goes as well, so the message does not end in a
      // dangling ": ".
      return systemReason.empty() ? "a read failed" : "a read failed: " + std::string(systemReason);
    case LoadProblem::Kind::OutOfMemory:
      return "its tables do not fit in memory";
    case LoadProblem::Kind::NoBuffer:
      return "no memory for the transfer buffer";
    case LoadProblem::Kind::UnknownVersion:
      return UnknownVersionText(header.version());
    case LoadProblem::Kind::None:
      break;
  }
  return "it could not be read";
}

std::optional<std::uint32_t> UnknownVersionOf(const IndexHeader& header, bool loaded, const LoadProblem& problem) {
  // A short header's version is the current one once loaded; a load that failed before the version was
  // looked at leaves the version read.
  const std::uint32_t version = header.version();
  // Both readable versions leave here, so a value returned below is one that neither layout has.
  if (version == IndexVersionCurrent || version == IndexVersionShort) return std::nullopt;
  // After an early end of file, the version counts only if the file reaches past all four bytes of
  // the field. If it ends inside them, the number is not one the file states in full, and naming
  // it would mislead.
  const bool versionHeld =
      LoadedOrHeaderAlone(loaded, problem) || (problem.kind == LoadProblem::Kind::EndOfFile &&
                                               problem.fileEnd >= header_offset::Version + sizeof(std::uint32_t));
  return versionHeld ? std::optional<std::uint32_t>(version) : std::nullopt;
}

std::string UnknownVersionText(std::uint32_t version) {
  return "not a zentrel index (version " + Hex(version) + " is not one this program reads)";
}

std::string ExistingOutputText(const ExistingOutput& existing) {
  switch (existing.kind) {
    case ExistingOutput::Kind::EarlierExtraction:
      return "an index that zentrel-hdr extracted";
    case ExistingOutput::Kind::ThisSaveInterrupted:
      return "this same extraction, interrupted";
    case ExistingOutput::Kind::Cache:
      return "a zentrel cache";
    case ExistingOutput::Kind::CutCache:
      return "a zentrel cache cut short inside its index (a copy that did not finish?)";
    case ExistingOutput::Kind::OtherVersion:
      return "a zentrel index of version " + Hex(existing.version) + ", which this program does not read";
    case ExistingOutput::Kind::InterruptedSave:
      return "a zentrel index whose save did not finish (its save-in-progress flag is set)";
    case ExistingOutput::Kind::OtherFile:
    case ExistingOutput::Kind::Unknown:
      break;
  }
  // The empty string tells the caller that there is no index kind to name, so it has to be tested
  // before it is put into a sentence.
  return {};
}

// Each result views a string literal, so it stays valid after `problem` is gone. A text put
// together at run time could not be returned this way.
std::string_view SaveProblemText(const SaveProblem& problem) {
  switch (problem.kind) {
    case SaveProblem::Kind::InconsistentTables:
      return "the four per-entry tables differ in length";
    case SaveProblem::Kind::TooManyRows:
      return "a table has more rows than the header's 32-bit count field can state";
    case SaveProblem::Kind::NoBlockSize:
      return "the block size is 0, so no figure can be counted in blocks";
    case SaveProblem::Kind::NoCapacity:
      return "the capacity is 0, so there is no usage figure";
    case SaveProblem::Kind::AreaTooLarge:
      return "the grown index area would not fit the header's 32-bit field";
    case SaveProblem::Kind::UsageTooLarge:
      return "the usage figure would not fit the header's 32-bit field";
    case SaveProblem::Kind::None:
      break;
  }
  return "the store refuses to save it";
}

std::string OutputIntoFileText(std::string_view shownPath) {
  return std::string(shownPath) +
         ": standard output goes into this file, which is never written: send the output "
         "elsewhere";
}

std::string ClosedOutputText(std::string_view product) {
  // `product` stands in mid-sentence as the subject, so it needs its article and a small first
  // letter: "the page" gives "so the page would reach nobody".
  return "standard output was closed when the program started, so " + std::string(product) +
         " would reach nobody: send it to a file or a pipe (> FILE, | PROGRAM)";
}

}  // namespace zentrel
