#include "platform/system/program_entry.h"
#include "platform/system/system_environment.h"
#include "unpack/unpacking.h"

namespace {

// A PATTERN reaches the program as typed, wildcards and all, to be matched against the entries' names.
int Run(const std::vector<zentrel::NativePath>& arguments) {
  const zentrel::Environment system = zentrel::SystemEnvironment();
  const int status = zentrel::unpack::RunUnpack(arguments, system);
  // Started from Explorer, the window would otherwise close before its last message could be read.
  system.desktop.HoldWindowIfOwnedByThisProcess();
  return status;
}

}  // namespace

ZENTREL_PROGRAM_ENTRY(Run)
