#include "inspect/inspection.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/program_front.h"
#include "inspect/command_line.h"
#include "inspect/model/program_name.h"
#include "platform/path_text.h"
#include "platform/streams_into_file.h"
#include "text/problem_text.h"

namespace zentrel::inspect {
namespace {

constexpr int ExitFailed = 1;
constexpr int ExitDiffTrouble = 2;  // --diff: no comparison was made, as for diff(1) and cmp(1)

// The run of each feature, one function of its own folder.
int Run(const ReportRequest& request, Environment env) { return RunReport(request, env); }
int Run(const ListingRequest& request, Environment env) { return RunListing(request, env); }
int Run(const PageRequest& request, Environment env) { return RunPage(request, env); }
int Run(const DiffRequest& request, Environment env) { return RunDiff(request, env); }
int Run(const TreeRequest& request, Environment env) { return RunTree(request, env); }

// What a run writes to standard output as its product, data for a program or a browser, rather than a
// report for people, whose status tells the outcome of the work whoever reads it.
std::optional<std::string_view> ProductOnStandardOutput(const ReportRequest& request) {
  return request.json ? std::optional<std::string_view>("the JSON") : std::nullopt;
}
std::optional<std::string_view> ProductOnStandardOutput(const ListingRequest& request) {
  return request.form == ListingForm::Ndjson ? "the NDJSON" : "the CSV";
}
std::optional<std::string_view> ProductOnStandardOutput(const PageRequest& request) {
  return request.target == PageTarget::StandardOutput ? std::optional<std::string_view>("the page") : std::nullopt;
}
std::optional<std::string_view> ProductOnStandardOutput(const DiffRequest& request) {
  if (request.page) {
    return *request.page == PageTarget::StandardOutput ? std::optional<std::string_view>("the page") : std::nullopt;
  }
  return request.json ? std::optional<std::string_view>("the JSON") : std::nullopt;
}
std::optional<std::string_view> ProductOnStandardOutput(const TreeRequest& request) {
  return request.json ? std::optional<std::string_view>("the JSON") : std::nullopt;
}

// The files a run reads.
std::vector<NativePath> FilesOf(const ReportRequest& request) { return request.files; }
std::vector<NativePath> FilesOf(const ListingRequest& request) { return request.files; }
std::vector<NativePath> FilesOf(const PageRequest& request) { return {request.cache}; }
std::vector<NativePath> FilesOf(const TreeRequest& request) { return request.files; }
std::vector<NativePath> FilesOf(const DiffRequest& request) {
  if (request.of == DiffOf::IndexAndItsSave) return {request.older};
  return {request.older, request.newer};
}

// A run is refused before it reads or writes anything when its product would reach nobody, or when
// standard output goes into one of its files (whose message then stays off standard error too, when that
// goes there as well). Its status is then a failure's.
template <typename Request>
std::optional<int> RefusedForStandardOutput(const Request& request, Environment env) {
  const int failed = std::is_same_v<Request, DiffRequest> ? ExitDiffTrouble : ExitFailed;
  const std::optional<std::string_view> product = ProductOnStandardOutput(request);
  if (product && env.console.OutputClosedAtStart()) {
    PrintError(env.console, ProgramName, ClosedOutputText(*product));
    return failed;
  }
  const std::vector<NativePath> files = FilesOf(request);
  if (const FileOutputGoesInto into = FirstFileOutputGoesInto(env.files, files); into.path) {
    if (!into.errorsToo) PrintError(env.console, ProgramName, OutputIntoFileText(PathText(*into.path)));
    return failed;
  }
  return std::nullopt;
}

// The one dispatch: the feature that the request is for runs, unless standard output refuses it.
int Dispatch(const InspectRequest& request, Environment env) {
  return std::visit(
      [env](const auto& feature) {
        const std::optional<int> refused = RefusedForStandardOutput(feature, env);
        return refused ? *refused : Run(feature, env);
      },
      request);
}

}  // namespace

int RunInspection(const std::vector<NativePath>& arguments, Environment env) {
  if (const std::optional<PageRequest> dropped =
          DroppedCacheRequest(arguments, env.desktop.WindowIsThisProcessesOwn())) {
    return Dispatch(*dropped, env);
  }
  std::string problem;
  const std::optional<Command> command = ParseCommandLine(arguments, problem);
  if (!command) return AnswerBadUsage(env.console, Program(), problem);
  if (const Question* question = std::get_if<Question>(&*command)) {
    return AnswerQuestion(env.console, Program(), *question);
  }
  return Dispatch(std::get<InspectRequest>(*command), env);
}

}  // namespace zentrel::inspect
