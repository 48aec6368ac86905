#include "platform/console_window.h"
#include "platform/process.h"
#include "tool/extraction.h"
#include "tool/help.h"

namespace {

int Run(const std::vector<zentrel::NativePath>& arguments) {
  if (const std::optional<int> answered = zentrel::AnswerHelpOrVersion(arguments)) return *answered;
  return zentrel::RunExtraction(arguments);
}

}  // namespace

#ifdef _WIN32
// The runtime splits the UTF-16 command line into arguments by the standard rules and, with this at 0,
// expands no wildcards: a name holding * or ? reaches the tool as typed.
extern "C" {
int _dowildcard = 0;
}

int wmain(int count, wchar_t** arguments) {
  const int status = Run(zentrel::CollectArguments(count, arguments));
  // Started from Explorer, the window would otherwise close before its last message could be read.
  zentrel::HoldConsoleWindowIfOwnedByThisProcess();
  return status;
}
#else
int main(int count, char** arguments) { return Run(zentrel::CollectArguments(count, arguments)); }
#endif
