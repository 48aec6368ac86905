#include "platform/system/output_directory.h"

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

NativeString TemporaryFileName(unsigned attempt) {
  // One random start a run, then one step an attempt: two runs beside each other rarely meet, and a name
  // that is taken costs one more attempt.
  static const unsigned start = std::random_device()();
  char text[32];
  std::snprintf(text, sizeof text, ".zentrel-unpack-%08x.tmp", start + attempt);
  const std::string_view ascii(text);
  return NativeString(ascii.begin(), ascii.end());
}

}  // namespace zentrel
