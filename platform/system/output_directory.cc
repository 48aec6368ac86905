#include "platform/system/output_directory.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/system/system_file.h"

namespace zentrel {

// What a created file is on both systems; its transfers and its settling are each system's own.
SystemCreatedFile::SystemCreatedFile(Handle handle, const SystemOutputFolder& folder, NativeString name,
                                     UnfinishedFile unfinished, std::unique_ptr<SystemExistingFile> replaced)
    : handle_(handle),
      unfinished_(std::move(unfinished)),
      folder_(folder),
      name_(std::move(name)),
      replaced_(std::move(replaced)) {}

void SystemCreatedFile::Fail(StoreProblem problem) {
  problem_ = problem;
  error_ = LastSystemErrorText();
}

SystemCreatedFile::~SystemCreatedFile() {
  if (!settled_) Discard();
}

NativeString NextTemporaryFileName() {
  // One random start a run, then one step a name: two runs beside each other rarely meet, a name that is
  // taken costs one more attempt, and the many temporary files of a batch in one folder never try the
  // names each other took.
  static const unsigned start = std::random_device()();
  static std::atomic<unsigned> taken{0};
  char text[32];
  std::snprintf(text, sizeof text, ".zentrel-unpack-%08x.tmp", start + taken.fetch_add(1));
  const std::string_view ascii(text);
  return NativeString(ascii.begin(), ascii.end());
}

}  // namespace zentrel
