/*
 * Sorts one ReadFile result for the loop in SystemFile::Read, from the passed fields alone and
 * without asking the system.
 */
#include "platform/system/read_file_outcome.h"

namespace zentrel {

ReadFileOutcome OutcomeOf(const ReadFileCall& call) {
  if (call.succeeded) return call.moved == 0 && !call.pipe ? ReadFileOutcome::Ended : ReadFileOutcome::Delivered;
  if (call.error == read_file_error::BrokenPipe || call.error == read_file_error::PipeNotConnected) {
    return ReadFileOutcome::Ended;
  }
  return ReadFileOutcome::Failed;
}

}  // namespace zentrel
