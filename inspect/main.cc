#include "inspect/inspection.h"
#include "platform/system/program_entry.h"
#include "platform/system/system_environment.h"

namespace {

int Run(const std::vector<zentrel::NativePath>& arguments) {
  const zentrel::Environment system = zentrel::SystemEnvironment();
  const int status = zentrel::inspect::RunInspection(arguments, system);
  // Started from Explorer, the window would otherwise close before its report could be read.
  system.desktop.HoldWindowIfOwnedByThisProcess();
  return status;
}

}  // namespace

ZENTREL_PROGRAM_ENTRY(Run)
