#include "platform/system/read_file_outcome.h"

#include <gtest/gtest.h>

namespace zentrel {
namespace {

// When a read on Windows has reached the end of the data. A pipe that delivers nothing has only passed on
// its writer's write of no bytes: a cache written in pieces, one of them empty, must still load whole.
TEST(ReadFileOutcome, APipeEndsOnlyWhenItsWriterHasGone) {
  struct Case {
    const char* what;
    ReadFileCall call;
    ReadFileOutcome outcome;
  };
  constexpr std::uint32_t AccessDenied = 5;
  constexpr std::uint32_t NoSystemResources = 1450;
  for (const Case& c : {
           Case{"a disk file's bytes", {true, 512, 0, false}, ReadFileOutcome::Delivered},
           Case{"a disk file's end", {true, 0, 0, false}, ReadFileOutcome::Ended},
           Case{"a pipe's bytes", {true, 1000, 0, true}, ReadFileOutcome::Delivered},
           Case{"a pipe's empty write", {true, 0, 0, true}, ReadFileOutcome::Delivered},
           Case{"a pipe whose writer closed it", {false, 0, read_file_error::BrokenPipe, true}, ReadFileOutcome::Ended},
           Case{"a pipe whose server disconnected it",
                {false, 0, read_file_error::PipeNotConnected, true},
                ReadFileOutcome::Ended},
           Case{"a disk file that cannot be read", {false, 0, AccessDenied, false}, ReadFileOutcome::Failed},
           Case{"a pipe that fails otherwise", {false, 0, NoSystemResources, true}, ReadFileOutcome::Failed},
       }) {
    EXPECT_EQ(OutcomeOf(c.call), c.outcome) << c.what;
  }
}

}  // namespace
}  // namespace zentrel
