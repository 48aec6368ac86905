#include "inspect/inspection.h"

#include <optional>
#include <string>
#include <variant>

#include "cli/program_front.h"
#include "inspect/command_line.h"

namespace zentrel::inspect {
namespace {

// The run of each feature, one function of its own folder.
int Run(const ReportRequest& request, Environment env) { return RunReport(request, env); }
int Run(const ListingRequest& request, Environment env) { return RunListing(request, env); }
int Run(const PageRequest& request, Environment env) { return RunPage(request, env); }
int Run(const DiffRequest& request, Environment env) { return RunDiff(request, env); }

}  // namespace

int RunInspection(const std::vector<NativePath>& arguments, Environment env) {
  if (const std::optional<PageRequest> dropped = DroppedCacheRequest(arguments, env.console.IsThisProcessesOwn())) {
    return RunPage(*dropped, env);
  }
  std::string problem;
  const std::optional<Command> command = ParseCommandLine(arguments, problem);
  if (!command) return AnswerBadUsage(env.console, Program(), problem);
  if (const Question* question = std::get_if<Question>(&*command)) {
    return AnswerQuestion(env.console, Program(), *question);
  }
  // The one dispatch: to the feature that the request is for.
  return std::visit([env](const auto& request) { return Run(request, env); }, std::get<InspectRequest>(*command));
}

}  // namespace zentrel::inspect
