#include <optional>

#include "hdr/extraction.h"
#include "hdr/help.h"
#include "platform/system/program_entry.h"
#include "platform/system/system_environment.h"

namespace {

int Run(const std::vector<zentrel::NativePath>& arguments) {
  const zentrel::Environment system = zentrel::SystemEnvironment();
  const std::optional<int> answered = zentrel::hdr::AnswerHelpOrVersion(arguments, system);
  const int status = answered ? *answered : zentrel::hdr::RunExtraction(arguments, system);
  // Started from Explorer, the window would otherwise close before its last message could be read.
  system.desktop.HoldWindowIfOwnedByThisProcess();
  return status;
}

}  // namespace

ZENTREL_PROGRAM_ENTRY(Run)
