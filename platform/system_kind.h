#pragma once

namespace zentrel {

// Whether the programs are built for Windows, for what they tell of themselves where Windows differs: its
// command lines ask for help with "/?" as well, and a console window opened for a dropped file is a
// program's own (Desktop::WindowIsThisProcessesOwn), which is never so elsewhere.
#ifdef _WIN32
inline constexpr bool BuiltForWindows = true;
#else
inline constexpr bool BuiltForWindows = false;
#endif

}  // namespace zentrel
