#include "platform/system/console_window.h"

#include <gtest/gtest.h>

namespace zentrel {
namespace {

// Only a console window opened for this process alone is taken for a drop or a double click (zentrel-unpack
// then extracts beside the cache), and only with both ends of the run on it does the window wait for a key.
TEST(ConsoleWindow, HeldOnlyWhenTheWindowIsThisProcessAlone) {
  struct Case {
    const char* how;
    ConsoleState state;
    bool openedForThisRun;
    bool held;
  };
  for (const Case& c : {
           Case{"dropped on the program in Explorer", {1, true, true, true}, true, true},
           Case{"typed in cmd or PowerShell", {2, true, true, true}, false, false},
           Case{"a script with several programs on its console", {5, true, true, true}, false, false},
           Case{"no console at all, or its processes unknown", {0, true, true, true}, false, false},
           Case{"started with CREATE_NO_WINDOW: a console of its own that nobody sees",
                {1, false, true, true},
                false,
                false},
           Case{"own window, standard output redirected", {1, true, false, true}, true, false},
           Case{"own window, standard input redirected", {1, true, true, false}, true, false},
           Case{"own window, both redirected", {1, true, false, false}, true, false},
       }) {
    EXPECT_EQ(IsConsoleOpenedForThisRun(c.state), c.openedForThisRun) << c.how;
    EXPECT_EQ(ShouldHoldConsoleWindow(c.state), c.held) << c.how;
  }
}

// A key that someone presses on the way to something else, the Alt of Alt+Tab above all, leaves the window
// open; any other key closes it once it goes down.
TEST(ConsoleWindow, ClosedOnlyByARealKey) {
  struct Case {
    const char* key;
    KeyEvent event;
    bool closes;
  };
  for (const Case& c : {
           Case{"a letter", {true, 0x41}, true},
           Case{"Enter", {true, 0x0D}, true},
           Case{"a character without a key of its own (pasted, composed)", {true, 0}, true},
           Case{"a letter let go", {false, 0x41}, false},
           Case{"Shift", {true, virtual_key::Shift}, false},
           Case{"Ctrl", {true, virtual_key::Control}, false},
           Case{"Alt, as in Alt+Tab", {true, virtual_key::Alt}, false},
           Case{"Caps Lock", {true, virtual_key::CapsLock}, false},
           Case{"the left Windows key", {true, virtual_key::LeftWindows}, false},
           Case{"the right Windows key", {true, virtual_key::RightWindows}, false},
           Case{"the menu key", {true, virtual_key::Apps}, false},
           Case{"Num Lock", {true, virtual_key::NumLock}, false},
           Case{"Scroll Lock", {true, virtual_key::ScrollLock}, false},
           Case{"the left Shift", {true, virtual_key::LeftShift}, false},
           Case{"the right Shift", {true, virtual_key::RightShift}, false},
           Case{"the left Ctrl", {true, virtual_key::LeftControl}, false},
           Case{"the right Ctrl", {true, virtual_key::RightControl}, false},
           Case{"the left Alt", {true, virtual_key::LeftAlt}, false},
           Case{"the right Alt (AltGr)", {true, virtual_key::RightAlt}, false},
           Case{"a function key", {true, 0x70}, true},
           Case{"Escape", {true, 0x1B}, true},
       }) {
    EXPECT_EQ(KeyClosesConsoleWindow(c.event), c.closes) << c.key;
  }
}

}  // namespace
}  // namespace zentrel
