#include <optional>

#include "platform/console_window.h"
#include "platform/program_entry.h"
#include "tool/extraction.h"
#include "tool/help.h"

namespace {

int Run(const std::vector<zentrel::NativePath>& arguments) {
  const std::optional<int> answered = zentrel::hdr::AnswerHelpOrVersion(arguments);
  const int status = answered ? *answered : zentrel::hdr::RunExtraction(arguments);
  // Started from Explorer, the window would otherwise close before its last message could be read.
  zentrel::HoldConsoleWindowIfOwnedByThisProcess();
  return status;
}

}  // namespace

ZENTREL_PROGRAM_ENTRY(Run)
