#include "inspect/inspection.h"
#include "platform/process.h"

#ifdef _WIN32
// The runtime splits the UTF-16 command line into arguments by the standard rules and, with this at 0,
// expands no wildcards: a name holding * or ? reaches the program as typed.
extern "C" {
int _dowildcard = 0;
}

int wmain(int count, wchar_t** arguments) {
  return zentrel::RunInspection(zentrel::CollectArguments(count, arguments));
}
#else
int main(int count, char** arguments) { return zentrel::RunInspection(zentrel::CollectArguments(count, arguments)); }
#endif
