#pragma once

#include <cstdint>

namespace zentrel {

// What one ReadFile call on Windows returned.
struct ReadFileCall {
  bool succeeded = false;
  std::uint32_t moved = 0;  // bytes delivered by a call that succeeded
  std::uint32_t error = 0;  // GetLastError after a call that failed
  // Whether the handle is a pipe; it only matters for a call that succeeded and delivered nothing.
  bool pipe = false;
};

// The system's error codes that end a pipe's data (Windows's numbers, named here so that the rule is tested
// on every system): its writer closed it, or its server disconnected it.
namespace read_file_error {
inline constexpr std::uint32_t BrokenPipe = 109;        // ERROR_BROKEN_PIPE
inline constexpr std::uint32_t PipeNotConnected = 233;  // ERROR_PIPE_NOT_CONNECTED
}  // namespace read_file_error

enum class ReadFileOutcome {
  Delivered,  // the call delivered what it says; the read goes on until it has what it asked for
  Ended,      // there is no more data: what the read has so far is all it gets
  Failed,
};

// On a disk file a call that succeeds with nothing is the end of the file. On a pipe it is not: it is what a
// writer's write of no bytes delivers, and more may follow. A pipe's data ends only with the errors above.
ReadFileOutcome OutcomeOf(const ReadFileCall& call);

}  // namespace zentrel
