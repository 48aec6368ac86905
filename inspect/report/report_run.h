#pragma once

#include <vector>

#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::inspect {

// The report of each file: its summary, and what the options add to it, as text or as JSON.
struct ReportRequest {
  bool json = false;     // one JSON document a file, in one array
  bool quiet = false;    // with check: the status alone, nothing on standard output
  bool entries = false;  // every entry and extent
  bool header = false;   // every header byte, and where each table lies
  bool plan = false;     // what a save would do
  bool check = false;    // what a sound index does not have
  std::vector<NativePath> files;
};

// Reports on every file of `request`. Returns the exit status: 0 when all is well, 1 when a check found
// something, a file could not be opened or loaded, or the output could not be written.
int RunReport(const ReportRequest& request, Environment env);

}  // namespace zentrel::inspect
