#include "platform/console_window.h"

#include <gtest/gtest.h>

namespace zentrel {
namespace {

// Only a console opened for this process alone, with both ends of it on that console, waits for a key.
TEST(ConsoleWindow, HeldOnlyWhenTheConsoleIsThisProcessAlone) {
  struct Case {
    const char* how;
    ConsoleState state;
    bool held;
  };
  for (const Case& c : {
           Case{"dropped on the program in Explorer", {1, true, true}, true},
           Case{"typed in cmd or PowerShell", {2, true, true}, false},
           Case{"a script with several programs on its console", {5, true, true}, false},
           Case{"no console at all, or its processes unknown", {0, true, true}, false},
           Case{"own console, standard output redirected", {1, false, true}, false},
           Case{"own console, standard input redirected", {1, true, false}, false},
           Case{"own console, both redirected", {1, false, false}, false},
       }) {
    EXPECT_EQ(ShouldHoldConsoleWindow(c.state), c.held) << c.how;
  }
}

}  // namespace
}  // namespace zentrel
