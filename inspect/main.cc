#include "inspect/inspection.h"
#include "platform/console_window.h"
#include "platform/program_entry.h"

namespace {

int Run(const std::vector<zentrel::NativePath>& arguments) {
  const int status = zentrel::RunInspection(arguments);
  // Started from Explorer, the window would otherwise close before its report could be read.
  zentrel::HoldConsoleWindowIfOwnedByThisProcess();
  return status;
}

}  // namespace

ZENTREL_PROGRAM_ENTRY(Run)
