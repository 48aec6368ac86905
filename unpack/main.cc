#include "platform/console_window.h"
#include "platform/process.h"
#include "unpack/unpacking.h"

#ifdef _WIN32
// The runtime splits the UTF-16 command line into arguments by the standard rules and, with this at 0,
// expands no wildcards: a PATTERN reaches the program as typed, to be matched against the entries' names.
extern "C" {
int _dowildcard = 0;
}

int wmain(int count, wchar_t** arguments) {
  const int status = zentrel::RunUnpack(zentrel::CollectArguments(count, arguments));
  // Started from Explorer, the window would otherwise close before its last message could be read.
  zentrel::HoldConsoleWindowIfOwnedByThisProcess();
  return status;
}
#else
int main(int count, char** arguments) { return zentrel::RunUnpack(zentrel::CollectArguments(count, arguments)); }
#endif
