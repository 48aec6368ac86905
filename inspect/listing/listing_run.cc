/*
 * Writes the tables of the requested files as one listing, loading one index at a time and
 * releasing it before the next. A file that fails to load gets a message and a failure record, and
 * the loop goes on to the others.
 */
#include <memory>
#include <string>

#include "cli/program_front.h"
#include "inspect/listing/listing.h"
#include "inspect/model/loaded_index.h"
#include "inspect/model/program_name.h"
#include "platform/path_text.h"

namespace zentrel::inspect {
namespace {

constexpr int ExitListed = 0;
constexpr int ExitFailed = 1;

}  // namespace

int RunListing(const ListingRequest& request, Environment env) {
  const std::unique_ptr<Listing> listing =
      request.form == ListingForm::Ndjson ? MakeNdjsonListing() : MakeCsvListing(request.form == ListingForm::CsvExact);
  TextOutput out(env.console);
  bool failed = false;
  listing->WriteStart(out);
  for (std::size_t i = 0; i < request.files.size() && !out.lost(); ++i) {
    const std::string shownPath = PathText(request.files[i]);
    const LoadedIndex loaded = LoadIndex(env.files, env.pages, request.files[i]);
    if (loaded.index) {
      listing->WriteRows(out, shownPath, *loaded.index);
      continue;
    }
    failed = true;
    PrintError(env.console, ProgramName, shownPath + ": " + loaded.problem);
    listing->WriteFailure(out, shownPath, loaded.problem);
  }
  // Rows still held in `out` go to the console first, so that the console's own flush below covers
  // them before it decides the status.
  out.Flush();
  if (!FlushOutputOrSay(env.console, ProgramName)) return ExitFailed;
  return failed ? ExitFailed : ExitListed;
}

}  // namespace zentrel::inspect
