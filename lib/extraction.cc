// zentrel_extract: zentrel-hdr's own run, with its messages taken as statuses instead of printed.
#include "hdr/extraction.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/index_handle.h"
#include "lib/system_access.h"
#include "platform/native_units.h"

namespace zentrel::library {
namespace {

// Takes the run's messages instead of printing them: the first line on standard output says what failed
// (zentrel-hdr's messages are its interface, byte for byte), the lines on standard error why.
class CollectingConsole final : public Console {
 public:
  void PrintMessage(std::string_view format) override { Message(format, {}); }
  void PrintMessage(std::string_view format, const NativePath& path) override { Message(format, path); }
  void PrintText(std::string_view) override {}
  void PrintErrorText(std::string_view utf8) override {
    constexpr std::string_view Program = "zentrel-hdr: ";
    std::string_view text = utf8;
    if (text.starts_with(Program)) text.remove_prefix(Program.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // The line that stands in for a message that would have gone into the cache begins with the message.
    if (const std::size_t line = text.find('\n'); line != std::string_view::npos) text = text.substr(line + 1);
    if (text.starts_with(Program)) text.remove_prefix(Program.size());
    if (!reason.empty()) reason += "; ";
    reason += text;
  }
  bool FlushOutput() override { return true; }
  void KeepLineFeedsAsGiven() override {}
  bool ErrorIsTerminal() const override { return false; }
  bool OutputIsTerminal() const override { return false; }
  bool OutputClosedAtStart() const override { return false; }
  bool TakesUnicode() const override { return true; }

  std::string firstMessage;
  std::optional<NativePath> firstPath;
  std::string reason;

 private:
  void Message(std::string_view format, const std::optional<NativePath>& path) {
    if (!firstMessage.empty()) return;
    firstMessage = format;
    firstPath = path;
  }
};

struct Run {
  std::vector<NativePath> arguments;
  CollectingConsole console;
};

int RunExtractionWith(void* context, Environment env) {
  auto& run = *static_cast<Run*>(context);
  return hdr::RunExtraction(run.arguments, env);
}

// What the cache itself says when zentrel-hdr could not load its index, or could not save it: the
// library's own answer for the same file, since the program's one message covers every reason.
zentrel_status CacheAnswer(const char* cache, std::string& reason, bool askPlan) {
  zentrel_index* index = nullptr;
  zentrel_status status = zentrel_open(cache, &index);
  if (askPlan && (status == ZENTREL_OK || status == ZENTREL_UNKNOWN_VERSION)) {
    zentrel_plan plan{};
    plan.struct_size = sizeof plan;
    status = zentrel_plan_save(index, &plan) == ZENTREL_OK && plan.refused ? ZENTREL_SAVE_REFUSED : ZENTREL_SAVE_FAILED;
  }
  if (reason.empty() && index != nullptr) reason = zentrel_last_error(index);
  zentrel_close(index);
  return status;
}

zentrel_status StatusOf(const Run& run, const char* cache, std::string& reason) {
  const CollectingConsole& said = run.console;
  reason = said.reason;
  // Only the refusal of a standard output that writes into the cache says nothing on standard output,
  // where it would land in the cache.
  if (said.firstMessage.empty() && !said.reason.empty()) return ZENTREL_OUTPUT_REFUSED;
  if (said.firstMessage.starts_with("Can load header")) {
    const zentrel_status status = CacheAnswer(cache, reason, false);
    return status == ZENTREL_OK || status == ZENTREL_UNKNOWN_VERSION ? ZENTREL_READ_FAILED : status;
  }
  if (said.firstMessage.starts_with("Can not save file")) {
    return reason.empty() ? CacheAnswer(cache, reason, true) : ZENTREL_SAVE_FAILED;
  }
  if (said.firstMessage.starts_with("Can not open")) {
    // The cache that does not open says no more; an output that may not be written (the cache itself,
    // named as the output, among them) says why.
    if (said.firstPath && *said.firstPath == run.arguments[1] && said.reason.empty()) {
      CacheAnswer(cache, reason, false);  // the system's words for it
      return ZENTREL_CANNOT_OPEN;
    }
    constexpr std::string_view CannotOpen = "the output cannot be opened";
    return said.reason.empty() || said.reason.starts_with(CannotOpen) ? ZENTREL_CANNOT_OPEN : ZENTREL_OUTPUT_REFUSED;
  }
  return ZENTREL_SAVE_FAILED;
}

}  // namespace
}  // namespace zentrel::library

using namespace zentrel::library;

extern "C" {

zentrel_status zentrel_extract(const char* cache, const char* output, char* reason, size_t reason_size) {
  if (reason != nullptr && reason_size > 0) reason[0] = '\0';
  if (cache == nullptr || output == nullptr || (reason == nullptr && reason_size != 0)) return ZENTREL_INVALID_ARGUMENT;
  return Answer(nullptr, [&] {
    const std::optional<zentrel::NativePath> cachePath = zentrel::PathOfUtf8(cache);
    const std::optional<zentrel::NativePath> outputPath = zentrel::PathOfUtf8(output);
    if (!cachePath || !outputPath) return ZENTREL_INVALID_ARGUMENT;
    Run run{.arguments = {zentrel::NativePath("zentrel-hdr"), *cachePath, *outputPath}};
    const int exitStatus = RunWithSystemFiles(run.console, RunExtractionWith, &run);
    std::string words;
    const zentrel_status status = exitStatus == 0 ? ZENTREL_OK : StatusOf(run, cache, words);
    if (exitStatus == 0) words = run.console.reason;
    if (reason != nullptr && reason_size > 0) {
      const std::size_t kept = std::min(words.size(), reason_size - 1);
      std::memcpy(reason, words.data(), kept);
      reason[kept] = '\0';
    }
    return status;
  });
}

}  // extern "C"
